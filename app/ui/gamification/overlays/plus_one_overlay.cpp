/*
 * Turns a single timeline position into the pill's offset, opacity and scale; it overrides neither
 * tap() nor layoutParticles(), so taps do nothing and there are no particles to paint.
 */
#include "plus_one_overlay.h"

#include "ui/gamification/animation/easing.h"

namespace vellumora {

using namespace celebration;

PlusOneOverlay::PlusOneOverlay(FrameClock& clock, QString text, QPointF centre, QObject* parent)
    : CelebrationOverlay(clock, kDurationMs, parent), text_(std::move(text)), centre_(centre)
{
    evaluate();
}

QUrl PlusOneOverlay::view() const
{
    return QUrl(QStringLiteral("qrc:/Vellumora/Ui/ui/gamification/overlays/PlusOneAnimation.qml"));
}

void PlusOneOverlay::evaluate()
{
    const double t = timeline_.value();
    // clang-format off
    opacity_ = sequence({{20, 0, 1, Curve::EaseOut},
                         {40, 1, 1},
                         {40, 1, 0, Curve::EaseIn}}, t);
    offset_ = interval(0, 1, Curve::EaseOutQuad, 0, -80, t);
    // Of the 1,200 ms, the pop takes 360, the settling 240 and the slow shrink the last 600.
    scale_ = sequence({{30, 0.5, 1.3, Curve::ElasticOut},
                       {20, 1.3, 1.0, Curve::EaseOut},
                       {50, 1.0, 0.8}}, t);
    // clang-format on
}

} // namespace vellumora
