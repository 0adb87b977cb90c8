/*
 * Passes a book screen's events to the celebration service, with the layer fixed once at
 * construction. Progress goes a longer way: snapshot() wraps the levels before an action in a
 * QVariant, and celebrate() unwraps them afterwards for the milestone celebration to compare.
 */
#include "book_celebrations.h"

#include "milestone_celebration.h"

namespace vellumora {

// The milestone celebration is given translate_, not the moved-from parameter, so translate_ must
// stay declared before milestones_.
OverlayBookCelebrations::OverlayBookCelebrations(CelebrationService& service, bool inShell,
                                                 Translate translate)
    : service_(service), navigator_(inShell ? CelebrationService::Navigator::Shell
                                            : CelebrationService::Navigator::Page),
      translate_(std::move(translate)),
      milestones_(std::make_unique<MilestoneCelebration>(service, translate_))
{
}

// Defined here because the unique_ptr needs the complete MilestoneCelebration, which the header
// only declares.
OverlayBookCelebrations::~OverlayBookCelebrations() = default;

std::optional<QVariant> OverlayBookCelebrations::snapshot()
{
    const std::optional<LevelSnapshot> levels = MilestoneCelebration::snapshot();
    if (!levels)
        return std::nullopt;
    return QVariant::fromValue(*levels);
}

void OverlayBookCelebrations::celebrate(const std::optional<QVariant>& snapshot)
{
    // No snapshot, or one of another type, celebrates nothing.
    if (!snapshot || !snapshot->canConvert<LevelSnapshot>())
        return;
    milestones_->celebrate(snapshot->value<LevelSnapshot>());
}

void OverlayBookCelebrations::plusOne(const QString& text)
{
    service_.showPlusOne(navigator_, text);
}

void OverlayBookCelebrations::bookComplete(const QString& title)
{
    service_.showBookComplete(navigator_, title, 1,
                              translate_(QStringLiteral("book_complete_celebration")));
}

} // namespace vellumora
