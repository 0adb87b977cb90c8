#include "core/peers/catalog_journal.h"

#include "core/http/books/book_json.h"
#include "core/store/books/book_extras.h"
#include "core/store/books/book_repository.h"

#include <SQLiteCpp/Statement.h>

#include <unordered_map>
#include <vector>

namespace vellumora::core::peers {

namespace {

using Json = nlohmann::ordered_json;

std::string dump(const Json& json)
{
    return json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::optional<std::int64_t> oldestCursor(SQLite::Database& c)
{
    SQLite::Statement s(c, "SELECT min(cursor) FROM catalog_journal");
    if (!s.executeStep() || s.getColumn(0).isNull())
        return std::nullopt;
    return s.getColumn(0).getInt64();
}

} // namespace

std::int64_t CatalogJournal::latestCursor(SQLite::Database& c)
{
    // The sequence survives pruning, so the cursor never goes back.
    SQLite::Statement s(c, "SELECT seq FROM sqlite_sequence WHERE name = 'catalog_journal'");
    return s.executeStep() ? s.getColumn(0).getInt64() : 0;
}

std::string CatalogJournal::entityTag(std::int64_t cursor, std::optional<std::int64_t> page,
                                      std::optional<std::int64_t> limit)
{
    std::string tag = "\"cat-" + std::to_string(cursor);
    if (page)
        tag += "-p" + std::to_string(*page);
    if (limit)
        tag += "-l" + std::to_string(*limit);
    return tag + "\"";
}

std::optional<std::string> CatalogJournal::deltaSince(SQLite::Database& c, std::int64_t since)
{
    const auto latest = latestCursor(c);
    if (since < 0 || since > latest)
        return std::nullopt;
    // Rows after `since` must all still be there: the oldest row left is at most since + 1.
    const auto oldest = oldestCursor(c);
    if (since < latest && (!oldest || *oldest > since + 1))
        return std::nullopt;

    std::vector<std::int64_t> order; // book ids, by their latest change within this answer
    std::unordered_map<std::int64_t, std::size_t> position;
    std::int64_t reached = since;
    int rows = 0;
    {
        SQLite::Statement s(c, "SELECT cursor, book_id FROM catalog_journal WHERE cursor > ? "
                               "ORDER BY cursor LIMIT ?");
        s.bind(1, since);
        s.bind(2, kMaxRowsPerAnswer);
        while (s.executeStep()) {
            ++rows;
            reached = s.getColumn(0).getInt64();
            const auto bookId = s.getColumn(1).getInt64();
            if (bookId <= 0)
                continue;
            if (const auto it = position.find(bookId); it != position.end())
                order[it->second] = 0; // moved to its later place
            position[bookId] = order.size();
            order.push_back(bookId);
        }
    }
    const bool hasMore = rows == kMaxRowsPerAnswer && reached < latest;
    if (!hasMore)
        reached = latest;

    std::string body = R"({"operations":[)";
    bool first = true;
    for (const auto bookId : order) {
        if (bookId == 0)
            continue;
        if (!first)
            body.push_back(',');
        first = false;
        const auto book = store::BookRepository::findIn(c, static_cast<std::int32_t>(bookId));
        if (book && book->owned && !book->isPrivate) {
            const auto extras = store::BookExtras::of(c, static_cast<std::int32_t>(bookId));
            body +=
                R"({"op":"upsert","book":)" + dump(http::BookJson::fromCore(*book, extras)) + "}";
        } else {
            body += R"({"op":"delete","book_id":)" + std::to_string(bookId) + "}";
        }
    }
    body += "],\"latest_cursor\":" + std::to_string(reached) +
            ",\"has_more\":" + (hasMore ? "true" : "false") + "}";
    return body;
}

std::int64_t CatalogJournal::prune(SQLite::Database& c, std::int64_t keep)
{
    SQLite::Statement s(c, "DELETE FROM catalog_journal WHERE cursor <= ?");
    s.bind(1, latestCursor(c) - keep);
    return s.exec();
}

std::size_t CatalogJournal::forEachPublicBook(SQLite::Database& c,
                                              const std::function<bool(std::string&& json)>& visit)
{
    const auto extras = store::BookExtras::all(c);
    const store::BookExtras none;
    std::size_t seen = 0;
    bool more = true;
    store::BookRepository::forEachIn(
        c, store::BookQuery{}, [](std::size_t) {},
        [&](const protocol::CoreBook& book) {
            if (!book.owned || book.isPrivate)
                return;
            ++seen;
            if (!more)
                return;
            const auto it = extras.find(*book.id);
            more =
                visit(dump(http::BookJson::fromCore(book, it == extras.end() ? none : it->second)));
        });
    return seen;
}

} // namespace vellumora::core::peers
