/*
 * Animates a badge with a glow and falling confetti. The constructor draws all random traits of
 * the pieces from the seed; afterwards their places follow from the timeline and the view's size
 * alone. The per-frame values are computed first, because the confetti's opacity builds on the
 * badge's.
 */
#include "badge_unlock_overlay.h"

#include "celebration_colors.h"
#include "ui/gamification/animation/easing.h"
#include "ui/gamification/progress/gamification_tables.h"

#include <QSizeF>

#include <numbers>

namespace vellumora {

using namespace celebration;

BadgeUnlockOverlay::BadgeUnlockOverlay(FrameClock& clock, QString picture, QColor color,
                                       QString badgeName, QString label, std::uint32_t seed,
                                       QObject* parent)
    : CelebrationOverlay(clock, kDurationMs, parent), picture_(std::move(picture)), color_(color),
      badgeName_(std::move(badgeName)), label_(std::move(label))
{
    QColor faded = color_;
    faded.setAlphaF(0.7);
    const QColor palette[] = {color_, faded, colors::amber, QColor(Qt::white), colors::orange};
    // One generator serves all pieces in a fixed order of draws, so the same seed repeats the same
    // confetti. Adding or moving a draw changes the pieces that follow.
    ParticleRandom random(seed);
    confetti_.reserve(kConfetti);
    for (int i = 0; i < kConfetti; ++i) {
        Confetti c{};
        c.x = random.uniform(0, 1);
        // Positions are fractions of the view; a value from -0.3 to 0 starts the piece at or above
        // the top edge.
        c.y = random.uniform(-0.3, 0);
        c.drift = (random.uniform() - 0.5) * 0.3;
        c.speed = random.uniform(0.3, 0.8);
        c.rotation = random.uniform(0, 2 * std::numbers::pi);
        c.spin = (random.uniform() - 0.5) * 0.2;
        c.size = random.uniform(5, 15);
        // The argument must match the number of colours in the palette.
        c.color = palette[random.choice(5)];
        c.circle = random.choice(2) == 0;
        confetti_.push_back(c);
    }
    // Sized once here, because layoutParticles writes by index and never grows the list.
    drawn_.resize(confetti_.size());
    evaluate();
}

QUrl BadgeUnlockOverlay::view() const
{
    return QUrl(
        QStringLiteral("qrc:/Vellumora/Ui/ui/gamification/overlays/BadgeUnlockAnimation.qml"));
}

int BadgeUnlockOverlay::pictureIndex() const
{
    for (int i = 0; i < gamification::kBadgeCount; ++i)
        if (picture_ == QLatin1String(gamification::getBadgeInfo(i).asset))
            return i;
    // A picture that matches no badge in the table gives -1.
    return -1;
}

void BadgeUnlockOverlay::tap()
{
    timeline_.skipTo(1, 300);
}

void BadgeUnlockOverlay::evaluate()
{
    const double t = timeline_.value();
    // clang-format off
    opacity_ = sequence({{15, 0, 1, Curve::EaseOut},
                         {70, 1, 1},
                         {15, 1, 0, Curve::EaseIn}}, t);
    // The scale overshoots to 1.2, settles at 1.0 and stays there while the opacity fades out.
    scale_ = sequence({{40, 0, 1.2, Curve::ElasticOut},
                       {20, 1.2, 1.0, Curve::EaseOut},
                       {40, 1.0, 1.0}}, t);
    // clang-format on
    glow_ = 0.3 + 0.5 * timeline_.pingPong(kPulseMs);
}

void BadgeUnlockOverlay::layoutParticles(const QSizeF& size)
{
    const double c = timeline_.once(kConfettiMs);
    // The pieces fade as they fall and also with the badge: at c 0.5 and badge opacity 0.5 they
    // are drawn at 0.25.
    const double fade = std::clamp(1 - c, 0.0, 1.0) * opacity_;
    for (std::size_t i = 0; i < confetti_.size(); ++i) {
        const Confetti& p = confetti_[i];
        ParticleDraw& d = drawn_[i];
        d.shape = p.circle ? ParticleDraw::Shape::Circle : ParticleDraw::Shape::RoundedRect;
        d.width = p.size;
        d.height = p.circle ? p.size : 0.6 * p.size;
        d.color = p.color;
        d.opacity = fade;
        d.rotation = p.rotation + p.spin * c * 10;
        // Fractions become pixels only here, so a resized view needs no new confetti. With y -0.2,
        // speed 0.5, c 0.5 and height 800, the top is (-0.2 + 0.5) * 800 = 240.
        d.topLeft =
            QPointF((p.x + p.drift * c) * size.width(), (p.y + p.speed * c * 2) * size.height());
    }
}

} // namespace vellumora
