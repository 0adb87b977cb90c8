#include "providers/devices/operation_log_provider.h"

#include "services/bridge/ffi_service_policy.h"
#include "src/native/api/core_operation_log.h"
#include "utils/async/detached.h"
#include "utils/debug_log.h"

#include <QPointer>

#include <algorithm>
#include <exception>

namespace vellumora {

namespace {

using logging::log;

} // namespace

OperationLogProvider::Calls OperationLogProvider::Calls::core()
{
    return Calls{
        .list =
            [](Filter entityType, Filter operation, Filter status, Filter search,
               std::uint64_t pageIndex, std::uint64_t pageSize) {
                return native::operationLogList(entityType, operation, status, search, pageIndex,
                                                pageSize);
            },
        .count =
            [](Filter entityType, Filter operation, Filter status, Filter search) {
                return native::operationLogCount(entityType, operation, status, search);
            },
        .stats = [] { return native::operationLogStats(); },
        .entityTypes = [] { return native::operationLogEntityTypes(); },
    };
}

OperationLogProvider::OperationLogProvider(Calls calls, QObject* parent)
    : QObject(parent), calls_(std::move(calls))
{
}

int OperationLogProvider::pagesFor(std::uint64_t entries)
{
    const std::uint64_t pages = (entries + kPageSize - 1) / kPageSize;
    return int(std::clamp<std::uint64_t>(pages, 1, kMaxPages));
}

QCoro::Task<void> OperationLogProvider::loadAll()
{
    QPointer<OperationLogProvider> self(this);
    auto stats = loadStats();
    auto types = loadEntityTypes();
    co_await stats;
    co_await types;
    if (!self)
        co_return;
    co_await loadEntries();
}

QCoro::Task<void> OperationLogProvider::loadStats()
{
    QPointer<OperationLogProvider> self(this);
    std::exception_ptr error;
    try {
        auto read = calls_.stats();
        const protocol::CoreOperationLogStats stats = co_await std::move(read);
        if (!self)
            co_return;
        stats_ = stats;
        emit changed();
        co_return;
    } catch (...) {
        error = std::current_exception();
    }
    log(QStringLiteral("OperationLogProvider.loadStats error: ") + ffi_policy::errorText(error));
}

QCoro::Task<void> OperationLogProvider::loadEntityTypes()
{
    QPointer<OperationLogProvider> self(this);
    std::exception_ptr error;
    try {
        auto read = calls_.entityTypes();
        std::vector<std::string> types = co_await std::move(read);
        if (!self)
            co_return;
        entityTypes_ = std::move(types);
        emit changed();
        co_return;
    } catch (...) {
        error = std::current_exception();
    }
    log(QStringLiteral("OperationLogProvider.loadEntityTypes error: ") +
        ffi_policy::errorText(error));
}

QCoro::Task<void> OperationLogProvider::loadEntries()
{
    QPointer<OperationLogProvider> self(this);
    const std::uint64_t generation = ++readGeneration_;
    isLoading_ = true;
    emit changed();

    const Filter type = entityType_, operation = operation_, status = status_, search = search_;
    std::exception_ptr error;
    std::vector<protocol::CoreOperationLogEntry> entries;
    std::uint64_t matching = 0;
    try {
        auto page = calls_.list(type, operation, status, search, std::uint64_t(page_), kPageSize);
        entries = co_await std::move(page);
        // The provider may have gone while the page was read: its calls went with it.
        if (!self)
            co_return;
        auto count = calls_.count(type, operation, status, search);
        matching = co_await std::move(count);
    } catch (...) {
        error = std::current_exception();
    }
    // A read that a newer one overtook leaves the page and the loading state to the newer one.
    if (!self || generation != readGeneration_)
        co_return;
    if (error) {
        log(QStringLiteral("OperationLogProvider.loadEntries error: ") +
            ffi_policy::errorText(error));
    } else {
        entries_ = std::move(entries);
        totalPages_ = pagesFor(matching);
    }
    isLoading_ = false;
    emit changed();
}

void OperationLogProvider::nextPage()
{
    if (page_ >= totalPages_ - 1)
        return;
    ++page_;
    runDetached(loadEntries());
}

void OperationLogProvider::previousPage()
{
    if (page_ <= 0)
        return;
    --page_;
    runDetached(loadEntries());
}

void OperationLogProvider::reloadFromFirstPage()
{
    page_ = 0;
    runDetached(loadEntries());
}

void OperationLogProvider::setEntityTypeFilter(Filter value)
{
    entityType_ = std::move(value);
    reloadFromFirstPage();
}

void OperationLogProvider::setOperationFilter(Filter value)
{
    operation_ = std::move(value);
    reloadFromFirstPage();
}

void OperationLogProvider::setStatusFilter(Filter value)
{
    status_ = std::move(value);
    reloadFromFirstPage();
}

void OperationLogProvider::setSearchQuery(std::optional<QString> value)
{
    const QString trimmed = value ? value->trimmed() : QString();
    search_ = trimmed.isEmpty() ? Filter() : Filter(trimmed.toStdString());
    reloadFromFirstPage();
}

void OperationLogProvider::resetFilters()
{
    entityType_.reset();
    operation_.reset();
    status_.reset();
    search_.reset();
    reloadFromFirstPage();
}

} // namespace vellumora
