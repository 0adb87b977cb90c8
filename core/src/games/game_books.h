#pragma once

#include "core/games/game_random.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vellumora::core::games {

// What the games use of a book.
struct GameBook
{
    std::int32_t id = 0;
    std::string title;
    std::optional<std::string> author;
    std::optional<std::string> publisher;
    std::optional<std::int32_t> publicationYear;
    // The book's cover address as stored (the small one, else the large one); none without either.
    std::optional<std::string> cover;
};

// Reads the library's books for dealing games, inside the caller's read transaction. Deals draw
// ids first and read the drawn books one at a time, so a deal from a large library reads a few
// rows rather than the whole catalogue.
class GameBooks
{
public:
    explicit GameBooks(SQLite::Database& db);

    // Every book's id, or only those of books with a cover, in id order.
    std::vector<std::int32_t> ids(bool withCover) const;
    // How many books there are, and the id of the one at a place among them (from 0, in the
    // order of the smallest index): a single draw that reads no other id.
    std::int64_t count() const;
    std::optional<std::int32_t> idAt(std::int64_t place) const;
    std::optional<GameBook> find(std::int32_t id);
    // Visits books (all, or those with a cover) in id order until `visit` answers false.
    void scan(bool withCover, const std::function<bool(const GameBook&)>& visit) const;

    // The two reads of the books with a cover.
    static const char* idsWithCoverQuery();
    static const char* scanWithCoverQuery();

private:
    SQLite::Database& db_;
    SQLite::Statement findById_;
};

// Draws the given ids in random order, each once.
class RandomDraw
{
public:
    RandomDraw(std::vector<std::int32_t> ids, GameRandom& random)
        : ids_(std::move(ids)), random_(random)
    {
    }
    std::optional<std::int32_t> next();

private:
    std::vector<std::int32_t> ids_;
    GameRandom& random_;
};

} // namespace vellumora::core::games
