/*
 * Turns one timeline position into the values the view binds to: fades, scale, cover turn and XP
 * count. The constructor draws the stars' fixed traits from the seed and evaluates once, so the
 * values are set before the first tick. The stars are placed apart from that, in
 * layoutParticles(), which rewrites the drawn list that the base class measures and paints.
 */
#include "book_complete_overlay.h"

#include "ui/gamification/animation/easing.h"

#include <QSizeF>

#include <cmath>
#include <numbers>

namespace vellumora {

using namespace celebration;

BookCompleteOverlay::BookCompleteOverlay(FrameClock& clock, QString title, int xp, QString subtitle,
                                         std::uint32_t seed, QObject* parent)
    : CelebrationOverlay(clock, kDurationMs, parent), title_(std::move(title)), xp_(xp),
      subtitle_(std::move(subtitle))
{
    ParticleRandom random(seed);
    stars_.reserve(kStars);
    for (int i = 0; i < kStars; ++i) {
        Star s{};
        // The stars share the circle evenly: star 3 of 12 stands at 3 / 12 · 2π = π/2, so its
        // reach is all vertical.
        s.angle = double(i) / kStars * 2 * std::numbers::pi;
        s.distance = random.uniform(80, 120);
        s.size = random.uniform(8, 20);
        s.twinklePhase = random.uniform(0, 0.3);
        s.spin = (random.uniform() - 0.5) * 2;
        s.reachX = std::cos(s.angle) * s.distance;
        s.reachY = std::sin(s.angle) * s.distance;
        stars_.push_back(s);
    }
    // One draw entry for each star, since layoutParticles() writes by index and does not grow the
    // list.
    drawn_.resize(stars_.size());
    evaluate();
}

QUrl BookCompleteOverlay::view() const
{
    return QUrl(
        QStringLiteral("qrc:/Vellumora/Ui/ui/gamification/overlays/BookCompleteCelebration.qml"));
}

void BookCompleteOverlay::tap()
{
    timeline_.skipTo(1, 200);
}

void BookCompleteOverlay::evaluate()
{
    const double t = timeline_.value();
    // clang-format off
    opacity_ = sequence({{10, 0, 1, Curve::EaseOut},
                         {75, 1, 1},
                         {15, 1, 0, Curve::EaseIn}}, t);
    // The weights add up to 100, so each is a percentage of the run: of 2,800 ms the growth takes
    // 840 ms and the settling 420 ms.
    scale_ = sequence({{30, 0.8, 1.1, Curve::ElasticOut},
                       {15, 1.1, 1.0},
                       {55, 1.0, 1.0}}, t);
    // checked() flips when this passes 0.5, so the check mark appears within the first 30% of the
    // run.
    cover_ = sequence({{30, 0, 1, Curve::EaseInOut},
                       {70, 1, 1}}, t);
    xpOffset_ = sequence({{25, 0, 0},
                          {30, 30, 0, Curve::ElasticOut},
                          {45, 0, 0}}, t);
    // clang-format on
    xpCount_ = interval(0.3, 0.7, Curve::EaseOut, 0, xp_, t);
}

QMatrix4x4 BookCompleteOverlay::coverTransform() const
{
    // About the vertical axis through the left edge's middle: move it to the origin, turn,
    // add the perspective term (row 4, column 3) and move back. The turn takes the free edge
    // towards the viewer (its depth is sin(angle) · x, negative), so the perspective makes it
    // grow as the cover swings open.
    const double angle = -0.4 * std::numbers::pi * cover_;
    const float c = float(std::cos(angle));
    const float s = float(std::sin(angle));
    QMatrix4x4 turn(c, 0, -s, 0, //
                    0, 1, 0, 0,  //
                    s, 0, c, 0,  //
                    0, 0, 0, 1);
    QMatrix4x4 perspective;
    // Indices count from 0 here. Fully open, at −72°, the free edge (x = 100) has depth −95.1, so
    // w = 1 − 0.0951 = 0.905 and the edge is drawn about 1.105 times as tall.
    perspective(3, 2) = 0.001f;
    QMatrix4x4 m;
    // Each step multiplies on the right, so the last one written acts first on a point: up by 65,
    // turn, perspective, down by 65.
    m.translate(0, float(kBookHeight / 2));
    m *= perspective * turn;
    m.translate(0, float(-kBookHeight / 2));
    return m;
}

QString BookCompleteOverlay::xpText() const
{
    return QStringLiteral("+%1 XP").arg(std::lround(xpCount_));
}

void BookCompleteOverlay::layoutParticles(const QSizeF&)
{
    const double s = timeline_.loop(kStarClockMs);
    // The spread is complete at half the run and then holds: 0.25 gives 0.5, and from 0.5 on it is
    // 1.
    const double e = std::min(timeline_.value(), 0.5) * 2;
    const double half = kStarField / 2;
    for (std::size_t i = 0; i < stars_.size(); ++i) {
        const Star& star = stars_[i];
        // The remainder brings a shifted phase back below 1: 0.25 + 0.9 gives 0.15.
        const double phase = std::fmod(star.twinklePhase + s, 1.0);
        const double twinkle = (std::sin(phase * 2 * std::numbers::pi) + 1) / 2;
        ParticleDraw& d = drawn_[i];
        d.shape = ParticleDraw::Shape::Star;
        d.width = d.height = star.size;
        d.color = QColor(0xFF, 0xC1, 0x07);
        d.color.setAlphaF(0.8 + 0.2 * twinkle);
        d.rotation = star.spin * s * 2 * std::numbers::pi;
        // The spread doubles as a fade-in; at full spread the opacity swings between 0.5 and 1
        // with the twinkle.
        d.opacity = e * (0.5 + 0.5 * twinkle);
        const QPointF centre(half + star.reachX * e, half + star.reachY * e);
        d.topLeft = centre - QPointF(star.size / 2, star.size / 2);
    }
}

} // namespace vellumora
