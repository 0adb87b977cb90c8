/*
 * Drives the level-up celebration from one timeline position, with the ring, medallion and text
 * each on its own overlapping stretch of the run and the glow on a separate pulse. Sparks are
 * drawn once from the seed and placed anew at each layout. evaluate() has to run before
 * layoutParticles() in a frame, because the sparks fade with the presence_ it computes.
 */
#include "level_up_overlay.h"

#include "ui/gamification/animation/easing.h"

#include <QSizeF>

#include <algorithm>

namespace vellumora {

using namespace celebration;

LevelUpOverlay::LevelUpOverlay(FrameClock& clock, Texts texts, int level, QColor color,
                               QString icon, std::uint32_t seed, QObject* parent)
    : CelebrationOverlay(clock, kDurationMs, parent), eyebrow_(std::move(texts.eyebrow)),
      tierLabel_(std::move(texts.tierLabel)), level_(level), color_(color), icon_(std::move(icon)),
      trackName_(std::move(texts.trackName))
{
    ParticleRandom random(seed);
    sparks_.reserve(kSparks);
    for (int i = 0; i < kSparks; ++i) {
        Spark s{};
        s.x = random.uniform(0, 1);
        // A fraction of the layer's height, where 1 is the bottom edge, so sparks start below the
        // visible area.
        s.startY = random.uniform(1.05, 1.2);
        s.rise = random.uniform(0.25, 0.6);
        s.size = random.uniform(3, 8);
        s.delay = random.uniform(0, 0.4);
        sparks_.push_back(s);
    }
    drawn_.resize(sparks_.size());
    evaluate();
}

QUrl LevelUpOverlay::view() const
{
    return QUrl(QStringLiteral("qrc:/Vellumora/Ui/ui/gamification/overlays/LevelUpAnimation.qml"));
}

// kExitStart is 0.87 because the first two segments of presence_ take 7 + 80 of 100; change them
// together.
void LevelUpOverlay::tap()
{
    // Once the exit has begun a tap changes nothing; a second tap before it restarts the run.
    if (timeline_.value() < kExitStart)
        timeline_.skipTo(kExitStart, 200);
}

void LevelUpOverlay::evaluate()
{
    const double m = timeline_.value();
    // clang-format off
    presence_ = sequence({{7, 0, 1, Curve::EaseOut},
                          {80, 1, 1},
                          {13, 1, 0, Curve::EaseIn}}, m);
    // clang-format on
    scale_ = interval(0, 0.3, Curve::ElasticOut, 0.6, 1.0, m);
    ring_ = std::clamp(interval(0.12, 0.42, Curve::EaseOutCubic, 0, 1, m), 0.0, 1.0);
    // The elastic curve overshoots before it settles; the clamp lets the medallion swell to 1.2 at
    // most and never below 0.
    medallion_ = std::clamp(interval(0.34, 0.5, Curve::ElasticOut, 0, 1, m), 0.0, 1.2);
    textOpacity_ = interval(0.28, 0.46, Curve::EaseOut, 0, 1, m);
    textOffset_ = interval(0.28, 0.48, Curve::EaseOutCubic, 14, 0, m);
    glow_ = 0.35 + 0.45 * timeline_.pingPong(kPulseMs);
}

void LevelUpOverlay::layoutParticles(const QSizeF& size)
{
    const double m = timeline_.value();
    for (std::size_t i = 0; i < sparks_.size(); ++i) {
        const Spark& s = sparks_[i];
        // A spark waits for its delay and then uses the rest of the run: delay 0.4 at m = 0.7
        // gives 0.3 / 0.6 = 0.5. Delays of at most 0.4 keep the divisor well above 0.
        const double p = std::clamp((m - s.delay) / (1 - s.delay), 0.0, 1.0);
        ParticleDraw& d = drawn_[i];
        d.shape = ParticleDraw::Shape::Circle;
        d.width = d.height = s.size;
        d.color = color_;
        d.color.setAlphaF(0.9);
        d.glow = 0.6;
        d.opacity = (1 - p) * presence_;
        // A spark from 1.1 with rise 0.5 ends at 1.1 − 0.5 · 1.6 = 0.3 of the height.
        d.topLeft = QPointF(s.x * size.width(), (s.startY - s.rise * p * 1.6) * size.height());
    }
}

} // namespace vellumora
