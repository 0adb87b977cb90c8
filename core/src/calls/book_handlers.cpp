// The book family: the catalogue's books. The outside-catalogue look-ups live with the catalogue
// clients.

#include "core/abi/call_registry.h"
#include "core/base/core_error.h"
#include "core/catalogues/bounded_tasks.h"
#include "core/core_context.h"
#include "core/hub/hub_session.h"
#include "core/peers/peer_views.h"
#include "core/store/books/book_lookups.h"
#include "core/store/books/book_repository.h"
#include "core/store/books/whole_catalogue.h"
#include "core/store/library/library_data.h"
#include "protocol/calls/book_calls.h"

#include <cstring>

using namespace vellumora;
using core::CoreContext;
using core::CoreError;
using core::store::BookRepository;
using protocol::CoreBook;

namespace {

constexpr int kViewStatsDays = 30;
// The hub's figures are worth this long a wait; without them the answer holds ours alone.
constexpr auto kHubViewStatsWait = std::chrono::seconds(3);

// The hub's view statistics of this library's node; none without a registration, or when the
// hub refuses or does not answer in time.
std::optional<nlohmann::ordered_json> hubViewStatistics()
{
    std::vector<std::function<std::optional<nlohmann::ordered_json>()>> job;
    job.push_back([]() -> std::optional<nlohmann::ordered_json> {
        const auto session = core::hub::HubSession::open();
        const auto registration = session.registration();
        if (!registration)
            return std::nullopt;
        return session.client().get(core::hub::HubSession::nodePath(registration->config.nodeId) +
                                        "/stats",
                                    &registration->writeToken);
    });
    return core::catalogues::BoundedTasks::run(std::move(job), std::chrono::steady_clock::now() +
                                                                   kHubViewStatsWait)[0];
}
CoreError bookNotFound(std::int32_t id)
{
    return CoreError("Book " + std::to_string(id) + " not found");
}

} // namespace

VL_CORE_CALLS(books)
{
    registry.on<protocol::CountBooks>([] {
        auto db = CoreContext::instance().database();
        return BookRepository(*db).count();
    });

    // The whole catalogue on every book-list load: the rows are encoded as they are read, in
    // the wire form of the declared result (a count, then the records), with no list in between.
    static_assert(std::is_same_v<protocol::GetAllBooks::result_type, std::vector<CoreBook>>);
    registry.set(protocol::GetAllBooks::functionId, [](wire::Reader& args, wire::Writer& reply) {
        protocol::decode<protocol::Unset>(args);
        core::store::BookQuery query;
        query.title = protocol::decode<std::optional<std::string>>(args);
        query.tag = protocol::decode<std::optional<std::string>>(args);
        auto db = CoreContext::instance().database();
        if (query.title || query.tag) {
            BookRepository(*db).forEach(
                query, [&](std::size_t total) { reply.putCount(total); },
                [&](const CoreBook& book) { protocol::encode(reply, book); });
            return;
        }
        core::store::writeWholeCatalogue(*db, reply);
    });

    static_assert(protocol::CoreCatalogue::fieldCount == 2);
    registry.set(protocol::GetLibraryCatalogue::functionId, [](wire::Reader&, wire::Writer& reply) {
        auto db = CoreContext::instance().database();
        core::store::writeWholeCatalogue(*db, reply, [&](SQLite::Database& connection) {
            protocol::encode(reply, core::store::LibraryData::changeWatermarkIn(connection));
        });
    });

    registry.on<protocol::GetBookById>([](std::int32_t id) {
        auto db = CoreContext::instance().database();
        if (auto book = BookRepository(*db).find(id))
            return *book;
        throw bookNotFound(id);
    });

    // The add form's duplicate check: from the ISBN index, with the answer of the local API's
    // GET /api/books/isbn/<isbn> (the first book in list order), without the loopback round trip.
    registry.on<protocol::FindBookByIsbn>([](const std::string& isbn) -> std::optional<CoreBook> {
        const std::string key = core::store::BookLookups::isbnKey(isbn);
        if (key.size() != 10 && key.size() != 13)
            return std::nullopt;
        auto db = CoreContext::instance().database();
        return db->read([&](SQLite::Database& connection) -> std::optional<CoreBook> {
            const auto id = core::store::BookLookups::firstWithIsbn(connection, key);
            if (!id)
                return std::nullopt;
            return BookRepository::findIn(connection, *id);
        });
    });

    registry.on<protocol::FindCataloguedIsbns>([](const std::vector<std::string>& isbns) {
        std::vector<std::string> keys;
        keys.reserve(isbns.size());
        for (const std::string& isbn : isbns)
            keys.push_back(core::store::BookLookups::isbnKey(isbn));
        auto db = CoreContext::instance().database();
        return db->read([&](SQLite::Database& connection) {
            return core::store::BookLookups::cataloguedKeys(connection, keys);
        });
    });

    registry.on<protocol::CreateBook>([](const CoreBook& book) {
        auto db = CoreContext::instance().database();
        return BookRepository(*db).create(book);
    });

    registry.on<protocol::UpdateBook>([](std::int32_t id, const CoreBook& book) {
        if (book.id && *book.id != id)
            throw CoreError("The book record carries id " + std::to_string(*book.id) +
                            " but book " + std::to_string(id) + " was to be updated");
        auto db = CoreContext::instance().database();
        if (auto stored = BookRepository(*db).update(id, book))
            return *stored;
        throw bookNotFound(id);
    });

    registry.on<protocol::DeleteBook>([](std::int32_t id) {
        auto db = CoreContext::instance().database();
        if (!BookRepository(*db).remove(id))
            throw bookNotFound(id);
    });

    registry.on<protocol::ReorderBooks>([](const std::vector<std::int32_t>& ids) {
        auto db = CoreContext::instance().database();
        BookRepository(*db).reorder(ids);
    });

    // Views of the catalogue by connected libraries (counted here) and by readers of the hub's
    // directory (counted by the hub), over the last 30 days.
    registry.on<protocol::GetLibraryViewStats>([] {
        const auto db = CoreContext::instance().database();
        const auto now = std::chrono::system_clock::now();
        const auto ours = db->read([&](SQLite::Database& c) {
            return core::peers::peer_views::counts(c, now, kViewStatsDays);
        });
        return core::peers::peer_views::merged(ours, hubViewStatistics(), now, kViewStatsDays)
            .dump();
    });
}
