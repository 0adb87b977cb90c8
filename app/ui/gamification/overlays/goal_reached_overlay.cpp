/*
 * Turns the timeline position into the fade, scale and trophy offset the view binds to, and throws
 * bursts of glowing particles behind them. The constructor draws the bursts once from the seed;
 * each layout then works out the particles from the clock values alone and keeps nothing from the
 * frame before. Burst centres are fractions of the layer and follow its size, while the particles'
 * reach stays in pixels.
 */
#include "goal_reached_overlay.h"

#include "celebration_colors.h"
#include "ui/gamification/animation/easing.h"

#include <QSizeF>

#include <cmath>
#include <numbers>

namespace vellumora {

using namespace celebration;

GoalReachedOverlay::GoalReachedOverlay(FrameClock& clock, QString message, QString booksLine,
                                       std::uint32_t seed, QObject* parent)
    : CelebrationOverlay(clock, kDurationMs, parent), message_(std::move(message)),
      booksLine_(std::move(booksLine))
{
    const QColor palette[] = {colors::red,  colors::orange, colors::yellow, colors::green,
                              colors::blue, colors::purple, colors::pink};
    ParticleRandom random(seed);
    fireworks_.reserve(kBursts * kParticlesPerBurst);
    for (int b = 0; b < kBursts; ++b) {
        // Centre, colour and delay are drawn once for a burst, so its particles leave one point
        // together; only distance and size differ among them.
        const double x = random.uniform(0.2, 0.8);
        const double y = random.uniform(0.2, 0.6);
        // choice(7) gives 0 to 6 and must match the palette's length, or the index would run past
        // the array.
        const QColor color = palette[random.choice(7)];
        const double delay = random.uniform(0, 0.4);
        for (int j = 0; j < kParticlesPerBurst; ++j) {
            const double distance = random.uniform(40, 120);
            const double size = random.uniform(3, 9);
            // Twelve particles stand 30° apart: j = 3 gives π/2, straight down, as y grows
            // downwards.
            const double angle = double(j) / kParticlesPerBurst * 2 * std::numbers::pi;
            fireworks_.push_back({x, y, angle, distance, color, delay, size,
                                  std::cos(angle) * distance, std::sin(angle) * distance});
        }
    }
    drawn_.resize(fireworks_.size());
    evaluate();
}

QUrl GoalReachedOverlay::view() const
{
    return QUrl(
        QStringLiteral("qrc:/Vellumora/Ui/ui/gamification/overlays/GoalReachedAnimation.qml"));
}

void GoalReachedOverlay::tap()
{
    timeline_.skipTo(1, 200);
}

void GoalReachedOverlay::evaluate()
{
    const double t = timeline_.value();
    // clang-format off
    opacity_ = sequence({{10, 0, 1, Curve::EaseOut},
                         {75, 1, 1},
                         {15, 1, 0, Curve::EaseIn}}, t);
    scale_ = sequence({{40, 0.5, 1.15, Curve::ElasticOut},
                       {10, 1.15, 1.0},
                       {50, 1.0, 1.0}}, t);
    // The trophy waits until 600 ms, is 15 up at 1,200 ms and has bounced back by 2,100 ms.
    trophyOffset_ = sequence({{20, 0, 0},
                              {20, 0, -15, Curve::EaseOut},
                              {30, -15, 0, Curve::BounceOut},
                              {30, 0, 0}}, t);
    // clang-format on
}

void GoalReachedOverlay::layoutParticles(const QSizeF& size)
{
    // Reaches 1 at 60% of the run, 1,800 ms; a timeline value of 0.3 gives 0.5.
    const double launch = std::min(timeline_.value(), 0.6) / 0.6;
    const double clock = timeline_.once(kParticleClockMs);
    for (std::size_t i = 0; i < fireworks_.size(); ++i) {
        const Firework& f = fireworks_[i];
        const double cycle = clock + f.delay;
        // The delay puts a burst ahead in its cycle, and the fraction wraps it round: 0.8 + 0.3 =
        // 1.1 gives 0.1, a new burst from the centre. Opacity nears 0 as p nears 1, so the jump
        // back does not show.
        const double p = cycle - std::floor(cycle);
        ParticleDraw& d = drawn_[i];
        d.shape = ParticleDraw::Shape::Circle;
        d.width = d.height = f.size;
        d.color = f.color;
        d.glow = 0.6;
        d.opacity = std::clamp(launch * (1 - p), 0.0, 1.0);
        d.topLeft = QPointF(f.centreX * size.width() + f.reachX * p,
                            f.centreY * size.height() + f.reachY * p);
    }
}

} // namespace vellumora
