#include "core/games/game_books.h"

#include "core/store/sql/sql_values.h"

#include <algorithm>

namespace vellumora::core::games {

namespace {

// The small cover, else the large one; NULL without either.
#define VL_GAME_COVER                                                                              \
    "CASE WHEN coalesce(cover_url, '') <> '' THEN cover_url "                                      \
    "WHEN coalesce(large_cover_url, '') <> '' THEN large_cover_url END"
#define VL_GAME_BOOK_COLUMNS                                                                       \
    "SELECT id, title, author, publisher, publication_year, " VL_GAME_COVER " FROM books "
// The condition of the index books_with_cover, term for term (a different spelling of the same
// test would read every row's cover columns).
#define VL_GAME_WITH_COVER                                                                         \
    "WHERE (coalesce(cover_url, '') <> '' OR coalesce(large_cover_url, '') <> '') "

constexpr const char* kFindBook = VL_GAME_BOOK_COLUMNS "WHERE id = ?";
constexpr const char* kScanAll = VL_GAME_BOOK_COLUMNS "ORDER BY id";
constexpr const char* kScanWithCover = VL_GAME_BOOK_COLUMNS VL_GAME_WITH_COVER "ORDER BY id";
// Without an order the ids come from the smallest index, not from the wide rows of the table
// (a hundredth of the pages in a large library); they are sorted here.
constexpr const char* kIdsAll = "SELECT id FROM books";
constexpr const char* kCount = "SELECT count(*) FROM books";
constexpr const char* kIdAtPlace = "SELECT id FROM books LIMIT 1 OFFSET ?";
constexpr const char* kIdsWithCover = "SELECT id FROM books " VL_GAME_WITH_COVER "ORDER BY id";

#undef VL_GAME_WITH_COVER
#undef VL_GAME_BOOK_COLUMNS
#undef VL_GAME_COVER

GameBook readBook(const SQLite::Statement& s)
{
    GameBook book;
    book.id = s.getColumn(0).getInt();
    book.title = s.getColumn(1).getString();
    book.author = store::columnText(s, 2);
    book.publisher = store::columnText(s, 3);
    book.publicationYear = store::columnInt(s, 4);
    book.cover = store::columnText(s, 5);
    return book;
}

} // namespace

const char* GameBooks::idsWithCoverQuery()
{
    return kIdsWithCover;
}

const char* GameBooks::scanWithCoverQuery()
{
    return kScanWithCover;
}

GameBooks::GameBooks(SQLite::Database& db) : db_(db), findById_(db, kFindBook) {}

std::vector<std::int32_t> GameBooks::ids(bool withCover) const
{
    SQLite::Statement query(db_, withCover ? kIdsWithCover : kIdsAll);
    std::vector<std::int32_t> ids;
    while (query.executeStep())
        ids.push_back(query.getColumn(0).getInt());
    if (!withCover)
        std::sort(ids.begin(), ids.end());
    return ids;
}

std::int64_t GameBooks::count() const
{
    SQLite::Statement query(db_, kCount);
    return query.executeStep() ? query.getColumn(0).getInt64() : 0;
}

std::optional<std::int32_t> GameBooks::idAt(std::int64_t place) const
{
    SQLite::Statement query(db_, kIdAtPlace);
    query.bind(1, place);
    if (!query.executeStep())
        return std::nullopt;
    return query.getColumn(0).getInt();
}

std::optional<GameBook> GameBooks::find(std::int32_t id)
{
    findById_.reset();
    findById_.bind(1, id);
    if (!findById_.executeStep())
        return std::nullopt;
    return readBook(findById_);
}

void GameBooks::scan(bool withCover, const std::function<bool(const GameBook&)>& visit) const
{
    SQLite::Statement query(db_, withCover ? kScanWithCover : kScanAll);
    while (query.executeStep())
        if (!visit(readBook(query)))
            return;
}

std::optional<std::int32_t> RandomDraw::next()
{
    if (ids_.empty())
        return std::nullopt;
    const auto pick = static_cast<std::size_t>(random_.below(ids_.size()));
    const std::int32_t id = ids_[pick];
    ids_[pick] = ids_.back();
    ids_.pop_back();
    return id;
}

} // namespace vellumora::core::games
