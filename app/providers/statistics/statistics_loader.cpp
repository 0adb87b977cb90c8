/*
 * Collects the lists and replies behind the statistics into one StatisticsData, awaiting one
 * source after another in a coroutine. Loans, contacts, tags and collections come before the tab's
 * two aggregate reads, because those are chosen from the tags and collections already in hand.
 * Each step after the book list catches its own exception, so a failure leaves its fields at their
 * defaults and the next step still runs. Turning the result into figures is the work of
 * StatisticsSnapshot::build.
 */
#include "providers/statistics/statistics_loader.h"

#include "data/repositories/book_repository.h"
#include "data/repositories/collection_repository.h"
#include "data/repositories/contact_repository.h"
#include "data/repositories/loan_repository.h"
#include "data/repositories/tag_repository.h"
#include "providers/theme_provider.h"
#include "services/api/api_service.h"
#include "services/bridge/ffi_service_policy.h"
#include "services/catalogue/statistics_reads.h"
#include "src/native/api/core_operation_log.h"

#include <QDebug>

namespace vellumora {

using nlohmann::ordered_json;

namespace {

void logFailure(const char* text, std::exception_ptr error)
{
    qDebug().noquote() << QString::fromUtf8(text) + ffi_policy::errorText(std::move(error));
}

// An integer of the status reply's configuration; a value of another kind is a failure.
std::int64_t configInteger(const ordered_json& config, const char* key, std::int64_t fallback)
{
    // A missing or null key is normal and gives the fallback, while 12.0 or "12" throws, because
    // is_number_integer accepts neither floats nor text. The throw ends in load's handler for the
    // user status.
    const auto found = config.find(key);
    if (found == config.end() || found->is_null())
        return fallback;
    if (!found->is_number_integer())
        throw std::runtime_error(std::string("\"") + key + "\" is not an integer");
    return found->get<std::int64_t>();
}

} // namespace

StatisticsLoader::StatisticsLoader(Services services) : s_(std::move(services))
{
    // An empty std::function throws when called, so both slots are filled here, before a load can
    // copy them.
    if (!s_.opLogStats)
        s_.opLogStats = [] { return native::operationLogStats(); };
    if (!s_.opLogEntityTypes)
        s_.opLogEntityTypes = [] { return native::operationLogEntityTypes(); };
}

QCoro::Task<std::optional<StatisticsData>>
StatisticsLoader::load(Scope scope, std::optional<QList<Book>> books) const
{
    // The services outlive the load; the loader itself may go while it runs.
    const Services s = s_;
    const bool tab = scope == Scope::Tab;
    StatisticsData data;
    data.tab = tab;

    if (books) {
        data.books = std::move(*books);
    } else {
        try {
            data.books = co_await s.books.getBooks();
        } catch (...) {
            // On the page the failure leaves no log line; the caller learns of it from the empty
            // optional alone.
            if (tab)
                logFailure("Error in statistics: ", std::current_exception());
            co_return std::nullopt;
        }
    }
    try {
        data.loans = co_await s.loans.getLoans();
    } catch (...) {
        logFailure("Error fetching loans: ", std::current_exception());
    }
    try {
        data.contacts = co_await s.contacts.getContacts();
    } catch (...) {
        if (tab)
            logFailure("Error fetching contacts: ", std::current_exception());
    }
    try {
        data.tags = co_await s.tags.getTags();
    } catch (...) {
        logFailure("Error fetching tags: ", std::current_exception());
    }
    try {
        data.collections = co_await s.collections.getCollections();
    } catch (...) {
        logFailure("Error fetching collections: ", std::current_exception());
    }

    if (!tab) {
        try {
            const ApiResponse reply = co_await s.api.getUserStatus();
            // Another status or a body that is not an object raises nothing: the goal stays at 12
            // and 0 without a log line.
            if (reply.hasStatus(200) && reply.data.is_object()) {
                const auto config = reply.data.find("config");
                if (config != reply.data.end() && config->is_object()) {
                    data.goalYearly = configInteger(*config, "reading_goal_yearly", 12);
                    // The yearly goal is already stored when the progress is read, so a yearly 20
                    // beside a progress of "3" ends as 20 and 0, with the failure logged.
                    data.goalProgress = configInteger(*config, "reading_goal_progress", 0);
                }
            }
        } catch (...) {
            logFailure("Error fetching user status: ", std::current_exception());
        }
    }

    if (s.settings.commerceEnabled()) {
        try {
            const ApiResponse reply = co_await s.api.getSalesStatistics();
            if (reply.hasStatus(200)) {
                // Null data leaves the sales absent without a log line. Other kinds are thrown to
                // the handler below, so `sales` holds a JSON object whenever it is set.
                if (reply.data.is_object())
                    data.sales = reply.data;
                else if (!reply.data.is_null())
                    throw std::runtime_error("the sales statistics are not an object");
            }
        } catch (...) {
            logFailure("Error fetching sales stats: ", std::current_exception());
        }
    }

    if (s.settings.operationLogViewerEnabled()) {
        try {
            data.opLogStats = co_await s.opLogStats();
            QStringList types;
            const auto entityTypes = co_await s.opLogEntityTypes();
            for (const std::string& type : entityTypes)
                types.append(QString::fromStdString(type));
            data.opLogEntityTypes = std::move(types);
        } catch (...) {
            logFailure("Error fetching operation log stats: ", std::current_exception());
        }
    }

    if (tab) {
        QStringList shelves;
        // A shelf needs three books to have three rated ones, the minimum ratingGroups asks for,
        // so smaller shelves are left out of the request.
        for (const Tag& tag : data.tags)
            if (tag.count() >= 3)
                shelves.append(tag.name());
        if (!shelves.isEmpty()) {
            try {
                data.shelfRatingSums = co_await statistics_reads::shelfRatingSums(s.api, shelves);
            } catch (...) {
                logFailure("Error computing tag ratings: ", std::current_exception());
            }
        }
        if (!data.collections.isEmpty()) {
            try {
                data.collectionMembers = co_await statistics_reads::collectionMemberIds(s.api);
            } catch (...) {
                logFailure("Error computing collection stats: ", std::current_exception());
            }
        } else {
            // A table that is set but empty says there was nothing to read; an unset one would
            // mean that the read failed.
            data.collectionMembers.emplace();
        }
    }
    co_return data;
}

} // namespace vellumora
