#include "core/games/memory_game.h"

#include "core/base/core_error.h"
#include "core/games/difficulty_lookup.h"
#include "core/games/game_books.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>
#include <system_error>

namespace vellumora::core::games {

namespace {

// What a card with this cover shows, as the application draws covers: an address on the network
// (its own server's or another's) as it is, a file by the file it resolves to. None for a cover
// the application cannot show (a relative path, a file that is gone or empty): every such card
// would show the same placeholder, so two of them would make two pairs that look alike.
std::optional<std::string> memoryPicture(const std::string& cover)
{
    if (cover.starts_with("http") || cover.starts_with("/api"))
        return cover;
    const std::filesystem::path file(cover);
    std::error_code error;
    if (!file.is_absolute() || !std::filesystem::is_regular_file(file, error) ||
        std::filesystem::file_size(file, error) == 0 || error)
        return std::nullopt;
    auto resolved = std::filesystem::weakly_canonical(file, error);
    if (error)
        return std::nullopt;
    return resolved.string();
}

} // namespace

const std::vector<MemoryDifficulty>& memoryDifficulties()
{
    static const std::vector<MemoryDifficulty> list = {
        {"easy", 3}, {"medium", 6}, {"hard", 8}, {"expert", 10}, {"master", 15},
    };
    return list;
}

const MemoryDifficulty& memoryDifficulty(std::string_view name)
{
    return difficultyNamed(memoryDifficulties(), name, "memory game");
}

std::vector<std::string> availableMemoryDifficulties(SQLite::Database& db)
{
    const std::size_t needed = memoryDifficulties().back().pairs;
    std::set<std::string> covers;
    GameBooks(db).scan(true, [&](const GameBook& book) {
        if (auto picture = memoryPicture(*book.cover))
            covers.insert(std::move(*picture));
        return covers.size() < needed;
    });
    std::vector<std::string> names;
    for (const auto& d : memoryDifficulties())
        if (covers.size() >= d.pairs)
            names.emplace_back(d.name);
    return names;
}

std::vector<protocol::CoreMemoryCard>
dealMemory(SQLite::Database& db, const MemoryDifficulty& difficulty, GameRandom& random)
{
    GameBooks books(db);
    RandomDraw draw(books.ids(true), random);
    std::set<std::string> covers;
    std::vector<protocol::CoreMemoryCard> deck;
    while (deck.size() < 2 * difficulty.pairs) {
        const auto id = draw.next();
        if (!id)
            throw CoreError("Not enough book covers for a memory game of " +
                            std::to_string(difficulty.pairs) + " pairs");
        const auto book = books.find(*id);
        if (!book || !book->cover)
            continue;
        // Two books sharing one picture would make two pairs that look alike.
        auto picture = memoryPicture(*book->cover);
        if (!picture || !covers.insert(std::move(*picture)).second)
            continue;
        const protocol::CoreMemoryCard card{book->id, book->title, *book->cover};
        deck.push_back(card);
        deck.push_back(card);
    }
    random.shuffle(deck);
    return deck;
}

double memoryScore(std::uint32_t pairs, std::uint32_t mismatches, double timeSeconds)
{
    if (pairs == 0)
        return 0;
    const double p = pairs;
    const double accuracy = 0.5 + 0.5 * p / (p + mismatches);
    const double expected = 6.0 * p;
    const double pace = timeSeconds <= expected ? 1.0 : std::max(0.5, expected / timeSeconds);
    return std::round(100.0 * p * accuracy * pace);
}

} // namespace vellumora::core::games
