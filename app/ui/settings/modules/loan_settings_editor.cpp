/*
 * Keeps a shown and a stored copy of the loan values and brings them together through asynchronous
 * calls to the core. The step methods edit a copy of the shown values and pass it to change(),
 * which displays it and starts writeNewest() unless a writer is already running. That loop sends
 * the newest values until none are waiting. load() updates the stored copy as well, but leaves the
 * shown one alone during a write.
 */
#include "ui/settings/modules/loan_settings_editor.h"

#include "services/bridge/ffi_service.h"
#include "services/bridge/ffi_service_policy.h"
#include "utils/async/detached.h"
#include "utils/debug_log.h"

#include <QPointer>

#include <algorithm>

namespace vellumora {

namespace {

LoanSettingsEditor::Values loanValuesOf(const protocol::CoreLoanSettings& settings)
{
    return {settings.defaultLoanDurationDays, settings.perBookDurationEnabled,
            settings.reminderDaysBeforeDue};
}

} // namespace

// stored_ can copy shown_ here because shown_ is declared before it; both start at 21, false and
// 2.
LoanSettingsEditor::LoanSettingsEditor(FfiService& ffi, Count count,
                                       std::function<void(const QString&)> error, QObject* parent)
    : QObject(parent), ffi_(ffi), count_(std::move(count)), error_(std::move(error)),
      stored_(shown_)
{
}

QString LoanSettingsEditor::daysText(int days) const
{
    const QString key = QStringLiteral("days_count");
    return count_ ? count_(key, days) : QString::number(days);
}

QCoro::Task<void> LoanSettingsEditor::load()
{
    // The editor may be destroyed during the await; self is then null and no member may be
    // touched.
    QPointer self(this);
    try {
        const protocol::CoreLoanSettings settings = co_await ffi_.getLoanSettings();
        if (!self)
            co_return;
        stored_ = loanValuesOf(settings);
        // During a write the shown values are the user's newer choice, so only stored_ takes the
        // answer.
        if (!writing_)
            shown_ = stored_;
    } catch (...) {
        logging::log(QStringLiteral("Error loading loan settings: ") +
                     ffi_policy::errorText(std::current_exception()));
        if (!self)
            co_return;
    }
    loaded_ = true;
    emit changed();
}

void LoanSettingsEditor::decreaseDuration()
{
    if (!canShortenDuration())
        return;
    Values next = shown_;
    --next.durationDays;
    change(next, Field::Duration);
}

void LoanSettingsEditor::increaseDuration()
{
    if (!canLengthenDuration())
        return;
    Values next = shown_;
    ++next.durationDays;
    change(next, Field::Duration);
}

void LoanSettingsEditor::shortenDurationByWeek()
{
    Values next = shown_;
    // From 21 this gives 14; from 5 the raw result -2 is raised to 1.
    next.durationDays =
        std::clamp(shown_.durationDays - kLongPressStep, kMinDuration, kMaxDuration);
    change(next, Field::Duration);
}

void LoanSettingsEditor::setPerBook(bool on)
{
    Values next = shown_;
    next.perBook = on;
    change(next, Field::PerBook);
}

void LoanSettingsEditor::decreaseReminder()
{
    if (!canRemindLater())
        return;
    Values next = shown_;
    --next.reminderDays;
    change(next, Field::Reminder);
}

void LoanSettingsEditor::increaseReminder()
{
    if (!canRemindEarlier())
        return;
    Values next = shown_;
    ++next.reminderDays;
    change(next, Field::Reminder);
}

void LoanSettingsEditor::change(Values values, Field field)
{
    shown_ = values;
    // Only chooses the wording of the log entry: a write carries all three values, whichever one
    // changed.
    lastField_ = field;
    emit changed();
    // Must be set before the writer starts, since its loop ends as soon as nothing is pending.
    pending_ = true;
    if (!writing_)
        runDetached(writeNewest());
}

QCoro::Task<void> LoanSettingsEditor::writeNewest()
{
    QPointer self(this);
    writing_ = true;
    while (pending_) {
        // Cleared before the await so that a change made during it triggers another round.
        // Pressing quickly from 21 down to 18 sends 20, then 18 if the later presses fall within
        // the first write.
        pending_ = false;
        // A copy, because shown_ can change while the call is under way.
        const Values sending = shown_;
        const Field field = lastField_;
        try {
            const protocol::CoreLoanSettings settings = co_await ffi_.updateLoanSettings(
                sending.durationDays, sending.perBook, sending.reminderDays);
            if (!self)
                co_return;
            stored_ = loanValuesOf(settings);
        } catch (...) {
            const QString text = ffi_policy::errorText(std::current_exception());
            const char* what = field == Field::Duration  ? "Error updating loan duration: "
                               : field == Field::PerBook ? "Error updating per-book toggle: "
                                                         : "Error updating reminder days: ";
            logging::log(QString::fromLatin1(what) + text);
            if (!self)
                co_return;
            // The values waiting behind it were chosen over a state the core refused.
            pending_ = false;
            shown_ = stored_;
            emit changed();
            if (error_)
                error_(text);
        }
    }
    // The core may answer with values other than those sent; the page then shows the core's.
    if (shown_ != stored_ && !pending_) {
        shown_ = stored_;
        emit changed();
    }
    // Reset before settled() so that a listener sees busy() as false and a change it makes starts
    // a new writer.
    writing_ = false;
    emit settled();
}

} // namespace vellumora
