#pragma once

#include "protocol/records/operation_log_records.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vellumora {

// One page of the core's operation log with its counters, filters, search text and position, for
// the whole run: the log screen opens again on the page and filters it left. Core failures are
// logged and the previous data kept; nothing is thrown. Every change is told through changed().
class OperationLogProvider : public QObject
{
    Q_OBJECT

public:
    static constexpr int kPageSize = 50;
    static constexpr int kMaxPages = 999999;

    using Filter = std::optional<std::string>;

    struct Calls
    {
        std::function<QCoro::Task<std::vector<protocol::CoreOperationLogEntry>>(
            Filter entityType, Filter operation, Filter status, Filter search,
            std::uint64_t pageIndex, std::uint64_t pageSize)>
            list;
        // How many entries the same filters leave: the number of pages.
        std::function<QCoro::Task<std::uint64_t>(Filter entityType, Filter operation, Filter status,
                                                 Filter search)>
            count;
        std::function<QCoro::Task<protocol::CoreOperationLogStats>()> stats;
        std::function<QCoro::Task<std::vector<std::string>>()> entityTypes;

        // The core through the bridge.
        static Calls core();
    };

    explicit OperationLogProvider(Calls calls = Calls::core(), QObject* parent = nullptr);

    const std::vector<protocol::CoreOperationLogEntry>& entries() const { return entries_; }
    const std::optional<protocol::CoreOperationLogStats>& stats() const { return stats_; }
    const std::vector<std::string>& entityTypes() const { return entityTypes_; }
    bool isLoading() const { return isLoading_; }
    const Filter& entityTypeFilter() const { return entityType_; }
    const Filter& operationFilter() const { return operation_; }
    const Filter& statusFilter() const { return status_; }
    const Filter& searchQuery() const { return search_; }
    bool hasFilters() const { return entityType_ || operation_ || status_ || search_; }
    int page() const { return page_; }
    int totalPages() const { return totalPages_; }

    // The counters and the entity types together, then the page.
    QCoro::Task<void> loadAll();
    QCoro::Task<void> loadStats();
    QCoro::Task<void> loadEntityTypes();
    // Reads the current page and the filtered count. Reads may overlap: only the one started last
    // stores its page and clears isLoading.
    QCoro::Task<void> loadEntries();

    void nextPage();
    void previousPage();
    void setEntityTypeFilter(Filter value);
    void setOperationFilter(Filter value);
    void setStatusFilter(Filter value);
    // Trimmed; blank means no search.
    void setSearchQuery(std::optional<QString> value);
    void resetFilters();

    // Entries divided by the page size, rounded up, kept between 1 and kMaxPages.
    static int pagesFor(std::uint64_t entries);

signals:
    void changed();

private:
    void reloadFromFirstPage();

    Calls calls_;
    std::vector<protocol::CoreOperationLogEntry> entries_;
    std::optional<protocol::CoreOperationLogStats> stats_;
    std::vector<std::string> entityTypes_;
    bool isLoading_ = false;
    Filter entityType_;
    Filter operation_;
    Filter status_;
    Filter search_;
    int page_ = 0;
    int totalPages_ = 1;
    // The number of the page read started last.
    std::uint64_t readGeneration_ = 0;
};

} // namespace vellumora
