/*
 * Supplies the milestone sheet with its texts, colours and animated values. The constructor
 * resolves every text once and prepares the confetti paths, so a sheet that is already open keeps
 * its wording. After that the timeline drives everything: evaluate derives the disc scale and
 * flame pulse, and layoutParticles places the pieces from the prepared paths. Closing is left to
 * the callback given through setClose.
 */
#include "streak_sheet_controller.h"

#include "ui/gamification/animation/easing.h"
#include "ui/gamification/celebrations/streak_celebration.h"
#include "ui/gamification/overlays/celebration_colors.h"

#include <QSizeF>

#include <cmath>
#include <numbers>
#include <random>

namespace vellumora {

using namespace celebration;

StreakSheetController::StreakSheetController(FrameClock& clock, const Translate& translate,
                                             const Count& count, int streak,
                                             const StreakMilestone& milestone, QObject* parent)
    // The scale timeline runs once; the sheet stays until it is closed.
    : CelebrationOverlay(clock, kScaleMs, parent),
      title_(translate(QLatin1String(milestone.titleKey))),
      description_(translate(QLatin1String(milestone.descriptionKey))),
      daysLine_(count(QStringLiteral("days_count"), streak)),
      continueText_(translate(QStringLiteral("continue"))), icon_(QLatin1String(milestone.icon)),
      color_(milestone.color), gradientFrom_(milestone.gradient[0]),
      gradientTo_(milestone.gradient[1])
{
    // The hint counts the days still missing: with a streak of 5 and the next milestone at 7, it
    // is worded for 2. A null result means no milestone is left, and hintIcon_ then stays empty.
    if (const StreakMilestone* next = StreakCelebration::nextMilestone(streak)) {
        hint_ = count(QStringLiteral("next_reward_in_days"), next->days - streak);
        hintIcon_ = QLatin1String(next->icon);
        hintColor_ = next->color;
    } else {
        hint_ = translate(QStringLiteral("max_streak_reached"));
        hintColor_ = QColor(0x9E, 0x9E, 0x9E);
    }
    // Each piece follows the same path on every showing: its generator is seeded with its index.
    for (int i = 0; i < kConfetti; ++i) {
        std::mt19937 engine(static_cast<std::uint32_t>(i));
        std::uniform_real_distribution<double> u(0, 1);
        Piece p{};
        // The order of these four draws is part of each path; swapping them or adding one in
        // between changes the confetti. A piece starts between -50 and 50, ends between 400 and
        // 500 and turns at most twice.
        p.x = u(engine) * 300;
        p.startY = u(engine) * 100 - 50;
        p.endY = u(engine) * 100 + 400;
        p.spin = u(engine) * 4 * std::numbers::pi;
        p.color = milestone.gradient[std::size_t(i % 2)];
        pieces_.push_back(p);
    }
    // layoutParticles writes drawn_ by the index of the piece, so both lists must have the same
    // length.
    drawn_.resize(pieces_.size());
    // Sets the disc scale and pulse for the timeline's starting point, so they are consistent
    // before a first frame arrives.
    evaluate();
}

QUrl StreakSheetController::sheetView()
{
    return QUrl(
        QStringLiteral("qrc:/Vellumora/Ui/ui/gamification/progress/StreakMilestoneSheet.qml"));
}

void StreakSheetController::close()
{
    // The callback is optional; calling an empty std::function would throw.
    if (close_)
        close_();
}

void StreakSheetController::evaluate()
{
    discScale_ = interval(0, 1, Curve::ElasticOut, 0, 1, timeline_.value());
    firePulse_ = timeline_.pingPong(kFirePulseMs);
}

void StreakSheetController::layoutParticles(const QSizeF& size)
{
    // One value drives fall, fade and spin together. At t = 0.5 a piece going from 0 to 450 is at
    // 225, half transparent and halfway through its spin.
    const double t = timeline_.loop(kConfettiMs);
    // The pieces are laid over 300 pixels; a wider card (a desktop window) spreads them across.
    const double spread = size.width() > 300 ? size.width() / 300 : 1;
    for (std::size_t i = 0; i < pieces_.size(); ++i) {
        const Piece& p = pieces_[i];
        ParticleDraw& d = drawn_[i];
        d.shape = ParticleDraw::Shape::RoundedRect;
        d.width = d.height = 8;
        d.color = p.color;
        d.rotation = p.spin * t;
        d.opacity = std::clamp(1 - t, 0.0, 1.0);
        // The sway is one full sine wave per loop, 30 pixels to either side. Adding the index
        // shifts the phase by one radian per piece, so neighbours do not swing in step.
        d.topLeft = QPointF(p.x * spread + std::sin(2 * std::numbers::pi * t + double(i)) * 30,
                            p.startY + (p.endY - p.startY) * t);
    }
}

QColor StreakSheetController::flameTop() const
{
    // The namespace is needed: inside the class the plain name finds this member, which takes no
    // argument.
    return celebration::flameTop(firePulse_);
}

QColor StreakSheetController::flameBottom() const
{
    return celebration::flameBottom(firePulse_);
}

} // namespace vellumora
