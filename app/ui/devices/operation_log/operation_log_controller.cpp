/*
 * Connects the log screen to OperationLogProvider. Calls from the view become loads, filters,
 * searches and page moves on the provider; its changed signal comes back through rebuild(), which
 * refills the card model when needed and tells the bound properties to read again. The provider is
 * held by a QPointer that turns null when it is destroyed, so methods test it before use. The
 * search text is kept here first and handed over by a timer after a pause, which is why the paths
 * that clear the search cancel that timer.
 */
#include "ui/devices/operation_log/operation_log_controller.h"

#include "providers/devices/device_sync_texts.h"

#include "platform/timer_scheduler.h"
#include "providers/devices/operation_log_provider.h"
#include "utils/async/detached.h"
#include "utils/locale/number_format.h"

namespace vellumora {

namespace {

// Empty text becomes nullopt, which is no filter; "INSERT" becomes a filter on that value.
OperationLogProvider::Filter operationLogChoice(const QString& value)
{
    if (value.isEmpty())
        return std::nullopt;
    return value.toStdString();
}

// The inverse of operationLogChoice: no filter reads back as empty text, the value the view uses
// for "All".
QString operationLogFilterText(const OperationLogProvider::Filter& filter)
{
    return filter ? QString::fromStdString(*filter) : QString();
}

} // namespace

OperationLogController::OperationLogController(OperationLogProvider& provider,
                                               TimerScheduler& timers, Translate translate,
                                               QObject* parent)
    : QObject(parent), provider_(&provider), timers_(timers), translate_(std::move(translate))
{
    connect(&provider, &OperationLogProvider::changed, this, &OperationLogController::rebuild);
    // The provider may already hold a page from an earlier visit and need not signal again, so the
    // cards are filled once by hand.
    rebuild();
}

OperationLogController::~OperationLogController()
{
    // The scheduler is held by reference and must still exist here.
    cancelSearchTimer();
}

void OperationLogController::open()
{
    if (opened_ || !provider_)
        return;
    // Set before the load starts, so a second call during the load does nothing. refresh() is the
    // way to load again.
    opened_ = true;
    runDetached(provider_->loadAll());
}

void OperationLogController::refresh()
{
    if (provider_)
        runDetached(provider_->loadAll());
}

void OperationLogController::toggleSearch()
{
    searchMode_ = !searchMode_;
    if (!searchMode_) {
        // Cancelled before the query is cleared; a timer still pending would fire later and set
        // the query again.
        cancelSearchTimer();
        searchText_.clear();
        if (provider_)
            provider_->setSearchQuery(std::nullopt);
    }
    emit searchChanged();
}

void OperationLogController::setSearchText(const QString& text)
{
    // Text that comes back unchanged, as from a field bound to searchText, neither signals nor
    // restarts the pause.
    if (text == searchText_)
        return;
    searchText_ = text;
    emit searchChanged();
    // Each change drops the timer before it: "a" typed at 0 ms and "ab" at 200 ms give one search,
    // for "ab", at about 500 ms.
    cancelSearchTimer();
    QPointer<OperationLogController> self(this);
    searchTimer_ = timers_.start(std::chrono::milliseconds(kSearchPauseMs), [self] {
        if (!self)
            return;
        // The timer has fired, so its id is forgotten; cancelSearchTimer() must not cancel an id
        // that is over.
        self->searchTimer_ = -1;
        if (self->provider_)
            self->provider_->setSearchQuery(self->searchText_);
    });
}

// Empties the field but leaves the search mode on, unlike switching off with toggleSearch().
void OperationLogController::clearSearch()
{
    cancelSearchTimer();
    searchText_.clear();
    emit searchChanged();
    if (provider_)
        provider_->setSearchQuery(std::nullopt);
}

void OperationLogController::chooseEntityType(const QString& value)
{
    if (provider_)
        provider_->setEntityTypeFilter(operationLogChoice(value));
}

void OperationLogController::chooseOperation(const QString& value)
{
    if (provider_)
        provider_->setOperationFilter(operationLogChoice(value));
}

void OperationLogController::chooseStatus(const QString& value)
{
    if (provider_)
        provider_->setStatusFilter(operationLogChoice(value));
}

void OperationLogController::clearFilters()
{
    // The reset covers the search too, so a pending timer must not bring a query back after
    // resetFilters().
    cancelSearchTimer();
    searchText_.clear();
    emit searchChanged();
    if (provider_)
        provider_->resetFilters();
}

void OperationLogController::nextPage()
{
    if (provider_)
        provider_->nextPage();
}

void OperationLogController::previousPage()
{
    if (provider_)
        provider_->previousPage();
}

void OperationLogController::toggleExpanded(int entryId)
{
    entries_.toggleExpanded(entryId);
}

// The member pointer picks the counter, so the four texts share one path. Until the provider has
// stats the result is "-", which keeps "not known yet" apart from a real 0.
QString OperationLogController::counter(std::uint64_t protocol::CoreOperationLogStats::*field) const
{
    if (!provider_ || !provider_->stats())
        return QStringLiteral("-");
    return number(qint64((*provider_->stats()).*field));
}

QString OperationLogController::number(qint64 value) const
{
    return NumberFormat::count(value, locale_ ? locale_() : AppLocale{QStringLiteral("en"), {}});
}

QString OperationLogController::totalText() const
{
    return counter(&protocol::CoreOperationLogStats::total);
}

QString OperationLogController::todayText() const
{
    return counter(&protocol::CoreOperationLogStats::today);
}

QString OperationLogController::pendingText() const
{
    return counter(&protocol::CoreOperationLogStats::pending);
}

QString OperationLogController::failedText() const
{
    return counter(&protocol::CoreOperationLogStats::failed);
}

bool OperationLogController::isLoading() const
{
    return provider_ && provider_->isLoading();
}

bool OperationLogController::isEmpty() const
{
    return entries_.count() == 0;
}

bool OperationLogController::showPagination() const
{
    // The row is hidden during a load, while the old cards may still be showing.
    return !isLoading() && !isEmpty();
}

QString OperationLogController::pageInfo() const
{
    if (!provider_)
        return {};
    // The translation holds two "%d" marks, filled from left to right. With "Page %d of %d", page
    // 0 and 5 pages in all, the first search puts in 1 and the second finds the remaining mark and
    // puts in 5. A mark the translation lacks is skipped.
    QString text = translate_(QStringLiteral("admin_log_page_info"));
    const int first = int(text.indexOf(QLatin1String("%d")));
    if (first >= 0)
        text.replace(first, 2, number(provider_->page() + 1));
    const int second = int(text.indexOf(QLatin1String("%d")));
    if (second >= 0)
        text.replace(second, 2, number(provider_->totalPages()));
    return text;
}

bool OperationLogController::canPrevious() const
{
    return provider_ && provider_->page() >= 1;
}

bool OperationLogController::canNext() const
{
    // Pages count from 0: with 3 pages, pages 0 and 1 have a next one and page 2 has none.
    return provider_ && provider_->page() < provider_->totalPages() - 1;
}

QStringList OperationLogController::entityTypes() const
{
    QStringList types;
    if (provider_)
        for (const auto& type : provider_->entityTypes())
            types.append(QString::fromStdString(type));
    return types;
}

QStringList OperationLogController::operations() const
{
    // These are the values the filter compares and the keys of words(), not display text; words()
    // supplies the wording.
    return {QStringLiteral("INSERT"), QStringLiteral("UPDATE"), QStringLiteral("DELETE")};
}

QStringList OperationLogController::statuses() const
{
    return {QStringLiteral("pending"), QStringLiteral("applied"), QStringLiteral("failed"),
            QStringLiteral("skipped")};
}

QVariantMap OperationLogController::words() const
{
    // Types, operations and statuses share one map, so a value found in two lists would keep the
    // words inserted last.
    QVariantMap out;
    for (const QString& type : entityTypes())
        out.insert(type, device_sync_texts::entityWord(type, translate_));
    for (const QString& operation : operations())
        out.insert(operation, device_sync_texts::operationWord(operation, translate_));
    for (const QString& status : statuses())
        out.insert(status, device_sync_texts::statusWord(status, translate_));
    return out;
}

QString OperationLogController::entityTypeFilter() const
{
    return provider_ ? operationLogFilterText(provider_->entityTypeFilter()) : QString();
}

QString OperationLogController::operationFilter() const
{
    return provider_ ? operationLogFilterText(provider_->operationFilter()) : QString();
}

QString OperationLogController::statusFilter() const
{
    return provider_ ? operationLogFilterText(provider_->statusFilter()) : QString();
}

bool OperationLogController::hasFilters() const
{
    return provider_ && provider_->hasFilters();
}

void OperationLogController::rebuild()
{
    // During a load the old cards stay. An unchanged page is not set again, because setEntries()
    // resets the model and makes the view rebuild its cards.
    if (provider_ && !provider_->isLoading() && provider_->entries() != shown_) {
        shown_ = provider_->entries();
        entries_.setEntries(shown_, translate_);
    }
    // Sent even when the page is the same: counters, filters or the loading state may have
    // changed.
    emit changed();
}

void OperationLogController::cancelSearchTimer()
{
    // -1 means no timer is pending, so calling this twice does no harm.
    if (searchTimer_ >= 0)
        timers_.cancel(searchTimer_);
    searchTimer_ = -1;
}

} // namespace vellumora
