/*
 * Computes the position, opacity and scale of the achievement card for each moment of its
 * timeline. The view reads these values through properties, and a tap only hurries the timeline to
 * its end.
 */
#include "achievement_pop_overlay.h"

#include "ui/gamification/animation/easing.h"

namespace vellumora {

using namespace celebration;

AchievementPopOverlay::AchievementPopOverlay(FrameClock& clock, QString name, QString label,
                                             QString icon, QColor color, QObject* parent)
    : CelebrationOverlay(clock, kDurationMs, parent), name_(std::move(name)),
      label_(std::move(label)), icon_(std::move(icon)), color_(color)
{
    // Gives the properties their opening values before a first frame arrives.
    evaluate();
}

QUrl AchievementPopOverlay::view() const
{
    return QUrl(
        QStringLiteral("qrc:/Vellumora/Ui/ui/gamification/overlays/AchievementPopAnimation.qml"));
}

void AchievementPopOverlay::tap()
{
    timeline_.skipTo(1, 200);
}

void AchievementPopOverlay::evaluate()
{
    // The shares in each sequence add up to 100, and each step begins at the value where the one
    // before ended. A new step must keep both, or the card would jump or shift its timing.
    const double t = timeline_.value();
    // clang-format off
    offset_ = sequence({{30, -100, 0, Curve::ElasticOut},
                        {55, 0, 0},
                        {15, 0, -100, Curve::EaseIn}}, t);
    // The last share is 15 here and in the offset, so the card fades while it rises.
    opacity_ = sequence({{15, 0, 1, Curve::EaseOut},
                         {70, 1, 1},
                         {15, 1, 0, Curve::EaseIn}}, t);
    scale_ = sequence({{20, 0.8, 1.05, Curve::EaseOut},
                       {10, 1.05, 1.0},
                       {70, 1.0, 1.0}}, t);
    // clang-format on
}

} // namespace vellumora
