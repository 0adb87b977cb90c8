#pragma once

#include "celebration_service.h"

#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

namespace vellumora {

// What the book screens celebrate: a book added (the "+1" pill), read ("✓"), finished on the
// edit form (the book-complete overlay), and the progress a change made (level-ups and badges).
// This base celebrates nothing; tests record through it.
class BookCelebrations
{
public:
    virtual ~BookCelebrations() = default;
    // The progress before an action, compared after it; none: nothing to celebrate.
    virtual std::optional<QVariant> snapshot() { return std::nullopt; }
    virtual void celebrate(const std::optional<QVariant>& snapshot) { Q_UNUSED(snapshot); }
    virtual void plusOne(const QString& text) { Q_UNUSED(text); }
    virtual void bookComplete(const QString& title) { Q_UNUSED(title); }
};

class MilestoneCelebration;

// The celebrations of one screen, in the layer of the stack of pages it lives in; owned by the
// screen's controller.
class OverlayBookCelebrations : public QObject, public BookCelebrations
{
public:
    using Translate = std::function<QString(const QString&)>;

    // `inShell`: the screen lives in the shell's stack of pages, else in the window's.
    OverlayBookCelebrations(CelebrationService& service, bool inShell, Translate translate);
    ~OverlayBookCelebrations() override;

    std::optional<QVariant> snapshot() override;
    void celebrate(const std::optional<QVariant>& snapshot) override;
    void plusOne(const QString& text) override;
    // One XP and the translation of "book_complete_celebration" as the pill.
    void bookComplete(const QString& title) override;

private:
    CelebrationService& service_;
    CelebrationService::Navigator navigator_;
    Translate translate_;
    std::unique_ptr<MilestoneCelebration> milestones_;
};

} // namespace vellumora
