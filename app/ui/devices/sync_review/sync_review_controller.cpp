/*
 * Connects the review page to DeviceSyncProvider: every change the provider signals rebuilds the
 * card list and tells the view to read its properties again. Decisions run as detached coroutines
 * that ask the provider, wait, and report the outcome in a snack bar. The controller or the
 * provider can be gone by the time an answer arrives, so both are held through QPointer and tested
 * after waiting. The list itself is not edited here after a decision; it follows the provider's
 * next change signal.
 */
#include "ui/devices/sync_review/sync_review_controller.h"

#include "providers/devices/device_sync_provider.h"
#include "providers/devices/device_sync_texts.h"
#include "ui/catalogue/view_prompts.h"
#include "ui/elements/sheets/snack_bar_host.h"
#include "utils/async/detached.h"
#include "utils/locale/label_text.h"
#include "utils/locale/number_format.h"

#include <QDateTime>

#include <algorithm>

namespace vellumora {

// The first rebuild shows what the provider already holds; loading waits for open. The signal
// alone would leave the list empty until the next change.
SyncReviewController::SyncReviewController(DeviceSyncProvider& provider, SnackBarHost& snackBars,
                                           Translate translate, QObject* parent)
    : QObject(parent), provider_(&provider), snackBars_(snackBars),
      translate_(std::move(translate)), prompts_(new ViewPrompts(this))
{
    connect(&provider, &DeviceSyncProvider::changed, this, &SyncReviewController::rebuild);
    rebuild();
}

QString SyncReviewController::text(const char* key) const
{
    return translate_(QString::fromLatin1(key));
}

QString SyncReviewController::withCount(const QString& text, qint64 count) const
{
    // The locale is asked for at each call, so a new language counts from the next text on.
    // Without a locale function numbers are written the English way.
    return NumberFormat::withCount(text, count,
                                   locale_ ? locale_() : AppLocale{QStringLiteral("en"), {}});
}

// The result carries copies of both functions. The model keeps such a copy, which is why
// setCounted has to rebuild the list.
PendingOpWords SyncReviewController::words() const
{
    return PendingOpWords(translate_, counted_);
}

void SyncReviewController::rebuild()
{
    // The model is filled before changed() is emitted, so a view reacting to the signal finds the
    // new cards. Without a provider the list is emptied.
    operations_.setOperations(provider_ ? provider_->pendingReview()
                                        : std::vector<protocol::CorePendingReviewOp>(),
                              words());
    emit changed();
}

void SyncReviewController::open()
{
    if (opened_)
        return;
    // Set before loading starts, so a second call during the load does not start another. refresh
    // has no such guard and loads each time.
    opened_ = true;
    refresh();
}

void SyncReviewController::refresh()
{
    if (provider_)
        runDetached(provider_->loadPendingReview());
}

bool SyncReviewController::isLoading() const
{
    return provider_ && provider_->isLoading();
}

bool SyncReviewController::isEmpty() const
{
    return !provider_ || provider_->pendingReview().empty();
}

QString SyncReviewController::bannerText() const
{
    return withCount(text("sync_review_banner"), provider_ ? provider_->pendingReviewCount() : 0);
}

QStringList SyncReviewController::levelNotices() const
{
    QStringList notices;
    if (!provider_)
        return notices;
    for (const auto& device : provider_->linkedDevices()) {
        // Operations carry their sender as "device:" and the name, so the same text is built here
        // to compare. Devices with nothing waiting are passed over, as their notice would explain
        // no card on the page.
        const std::string source = "device:" + device.name;
        const auto& pending = provider_->pendingReview();
        const bool waiting = std::any_of(pending.begin(), pending.end(),
                                         [&](const auto& op) { return op.source == source; });
        if (!waiting)
            continue;
        const QString notice =
            device_sync_texts::levelNotice(device, QDateTime::currentDateTimeUtc(),
                                           [this](const QString& key) { return translate_(key); });
        if (!notice.isEmpty())
            notices.append(notice);
    }
    return notices;
}

void SyncReviewController::showDecided(bool approve, int count)
{
    const QString message =
        withCount(approve ? text("sync_review_approved") : text("sync_review_rejected"), count);
    if (approve)
        snackBars_.success(message);
    else
        snackBars_.info(message);
}

void SyncReviewController::showFailure()
{
    snackBars_.error(
        LabelText::join(text(LabelText::kKey), text("sync_review_failed"),
                        (provider_ ? provider_->error().value_or(QString()) : QString())));
}

void SyncReviewController::approve(int opId)
{
    runDetached(decideOne(opId, true));
}

void SyncReviewController::reject(int opId)
{
    runDetached(decideOne(opId, false));
}

// Three outcomes are told apart: no value is a failure, a count above 0 is a decision carried out,
// and 0 means the operation still waits. A rejection that gives 0 is not reported.
QCoro::Task<void> SyncReviewController::decideOne(int opId, bool approve)
{
    if (!provider_)
        co_return;
    // Taken before the first wait, because `this` may be destroyed during it and must not be
    // touched until `self` has been tested.
    QPointer self(this);
    QCoro::Task<std::optional<int>> decision =
        approve ? provider_->approveOps({opId}) : provider_->rejectOps({opId});
    const auto count = co_await std::move(decision);
    if (!self || !provider_)
        co_return;
    if (!count) {
        // The card stays; the core's reason is said rather than nothing.
        showFailure();
        co_return;
    }
    if (*count > 0) {
        showDecided(approve, *count);
        co_return;
    }
    // The core could not apply it: the card stays, with the reason it now shows.
    if (const auto* op = approve ? provider_->pendingOp(opId) : nullptr)
        snackBars_.warning(words().notAppliedText(*op));
}

void SyncReviewController::approveAll()
{
    runDetached(decideAll(true));
}

void SyncReviewController::rejectAll()
{
    runDetached(decideAll(false));
}

// Differs from decideOne in what it reads afterwards: the number still waiting, not one
// operation's reason. If 5 wait and 3 can be applied, count is 3 and stay is 2, and the warning
// names both.
QCoro::Task<void> SyncReviewController::decideAll(bool approve)
{
    if (!provider_)
        co_return;
    QPointer self(this);
    QCoro::Task<std::optional<int>> decision =
        approve ? provider_->approveAll() : provider_->rejectAll();
    const auto count = co_await std::move(decision);
    if (!self)
        co_return;
    if (!count) {
        // The list stays; a failure is not reported as "0 approved".
        showFailure();
        co_return;
    }
    // Read after the decision has finished, so it counts what is left. A provider gone by then
    // counts as 0, which still lets the result be shown.
    const int stay = provider_ ? provider_->pendingReviewCount() : 0;
    if (approve && stay > 0) {
        // Those that could not apply stay on the page with their reasons.
        snackBars_.warning(words().appliedAndStayText(*count, stay));
        co_return;
    }
    showDecided(approve, *count);
}

void SyncReviewController::resetAll()
{
    runDetached(askReset());
}

QCoro::Task<void> SyncReviewController::askReset()
{
    QPointer self(this);
    const QVariantMap question{{QStringLiteral("title"), text("sync_reset_all")},
                               {QStringLiteral("message"), text("sync_reset_confirm")},
                               {QStringLiteral("confirm"), text("delete")}};
    const auto answer = co_await prompts_->ask(QStringLiteral("confirmReset"), question);
    // A question closed without an answer counts as no. The provider is tested again here because
    // it may have gone while the question was open.
    if (!self || !answer || !answer->toBool() || !provider_)
        co_return;
    const auto count = co_await provider_->resetOperationLog();
    if (!self)
        co_return;
    if (!count) {
        showFailure();
        co_return;
    }
    // Uses the same fallback as PendingOpWords when no counted function is set: the key followed
    // by the number.
    const QString key = QStringLiteral("operations_reset_count");
    snackBars_.info(counted_ ? counted_(key, *count)
                             : key + QLatin1Char(' ') + QString::number(*count));
}

} // namespace vellumora
