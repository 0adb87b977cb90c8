#pragma once

#include "providers/statistics/statistics_snapshot.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vellumora {

class ApiService;
class BookRepository;
class CollectionRepository;
class ContactRepository;
class LoanRepository;
class TagRepository;
class ThemeProvider;

// One load of the statistics, for the dashboard's tab or for the statistics page. The requests
// run one after the other; every failure but the book list's is logged and leaves its part
// empty, so a load never fails:
//   - book list: nothing to apply (the load answers none; the tab logs "Error in statistics: ");
//   - loans, shelves, collections: "Error fetching loans: " / "tags: " / "collections: ", empty;
//   - contacts: "Error fetching contacts: " (tab), none kept;
//   - sales (commerce on only): "Error fetching sales stats: " for a failure or data that is not
//     an object, nothing for another status than 200; none;
//   - operation log (viewer on only): "Error fetching operation log stats: "; the counters stay
//     when only the entity types failed;
//   - tab: shelf ratings "Error computing tag ratings: ", collection members "Error computing
//     collection stats: ", each without groups (and read counts);
//   - page: the user status ("Error fetching user status: "), the goal's defaults kept.
// The tab's shelf and collection figures come from two aggregate reads, not one read per shelf or
// collection.
class StatisticsLoader
{
public:
    enum class Scope { Tab, Page };

    struct Services
    {
        BookRepository& books;
        LoanRepository& loans;
        ContactRepository& contacts;
        TagRepository& tags;
        CollectionRepository& collections;
        ApiService& api;
        // The module switches, read when the load reaches them.
        const ThemeProvider& settings;
        // The core's operation log counters and entity types.
        std::function<QCoro::Task<protocol::CoreOperationLogStats>()> opLogStats;
        std::function<QCoro::Task<std::vector<std::string>>()> opLogEntityTypes;
    };

    // The services must outlive the loader and every load it started. Without operation log
    // functions the core's own calls serve.
    explicit StatisticsLoader(Services services);

    // What the load collected; none when the book list could not be read. With `books` (the
    // catalogue list the screen already holds) the catalogue is not read again.
    QCoro::Task<std::optional<StatisticsData>>
    load(Scope scope, std::optional<QList<Book>> books = std::nullopt) const;

private:
    Services s_;
};

} // namespace vellumora
