#include "core/games/hangman_game.h"

#include "core/base/core_error.h"
#include "core/games/difficulty_lookup.h"
#include "core/games/hangman_word.h"

#include <algorithm>
#include <cmath>

namespace vellumora::core::games {

namespace {

constexpr std::size_t kMinLetters = 3;
constexpr std::size_t kMaxLetters = 40;
// Single draws a deal tries before it draws from every id.
constexpr int kHangmanSingleDraws = 8;

bool usable(const GameBook& book)
{
    return hangmanAnswer(book.title).has_value();
}

std::string nonBlank(const std::optional<std::string>& text)
{
    if (!text || text->find_first_not_of(" \t\r\n") == std::string::npos)
        return {};
    return *text;
}

protocol::CoreHangmanSetup setupFor(const GameBook& book, const HangmanDifficulty& difficulty)
{
    protocol::CoreHangmanSetup setup;
    setup.wordId = book.id;
    setup.answer = *hangmanAnswer(book.title);
    setup.chars = hangmanChars(setup.answer);
    const std::string author = nonBlank(book.author);
    const std::string publisher = nonBlank(book.publisher);
    const std::string year = book.publicationYear ? std::to_string(*book.publicationYear) : "";
    setup.hint = !author.empty() ? author : !publisher.empty() ? publisher : year;
    setup.coverUrl = book.cover;
    setup.maxErrors = difficulty.maxErrors;
    setup.maxHints = difficulty.maxHints;
    // The full title, which the answer may have shortened.
    setup.extraText = book.title;
    return setup;
}

} // namespace

const std::vector<HangmanDifficulty>& hangmanDifficulties()
{
    static const std::vector<HangmanDifficulty> list = {
        {"easy", 8, 2, 3, 1.0},
        {"medium", 6, 2, 5, 1.25},
        {"hard", 5, 1, 10, 1.5},
    };
    return list;
}

const HangmanDifficulty& hangmanDifficulty(std::string_view name)
{
    return difficultyNamed(hangmanDifficulties(), name, "hangman");
}

std::optional<std::string> hangmanAnswer(const std::string& title)
{
    std::string answer = title;
    const auto colon = title.find(':');
    if (colon != std::string::npos && guessableLetterCount(title.substr(0, colon)) >= kMinLetters)
        answer = title.substr(0, colon);
    const auto first = answer.find_first_not_of(" \t\r\n");
    answer = first == std::string::npos
                 ? std::string()
                 : answer.substr(first, answer.find_last_not_of(" \t\r\n") - first + 1);
    const std::size_t letters = guessableLetterCount(answer);
    if (letters < kMinLetters || letters > kMaxLetters)
        return std::nullopt;
    return answer;
}

std::vector<std::string> availableHangmanDifficulties(SQLite::Database& db)
{
    std::size_t needed = 0;
    for (const auto& d : hangmanDifficulties())
        needed = std::max(needed, d.minBooks);
    std::size_t found = 0;
    GameBooks(db).scan(false, [&](const GameBook& book) {
        found += usable(book) ? 1 : 0;
        return found < needed;
    });
    std::vector<std::string> names;
    for (const auto& d : hangmanDifficulties())
        if (found >= d.minBooks)
            names.emplace_back(d.name);
    return names;
}

protocol::CoreHangmanSetup dealHangman(SQLite::Database& db, const HangmanDifficulty& difficulty,
                                       const std::vector<std::int32_t>& playedIds,
                                       GameRandom& random)
{
    GameBooks books(db);
    // Most deals end with the first books drawn: those draws read one id each, so a deal from a
    // large library does not read every id. Only when they find nothing new to play are all ids
    // drawn.
    const std::int64_t total = books.count();
    for (int draws = 0; total > 0 && draws < kHangmanSingleDraws; ++draws) {
        const auto id = books.idAt(static_cast<std::int64_t>(random.below(total)));
        if (!id || std::find(playedIds.begin(), playedIds.end(), *id) != playedIds.end())
            continue;
        auto book = books.find(*id);
        if (book && usable(*book))
            return setupFor(*book, difficulty);
    }
    RandomDraw draw(books.ids(false), random);
    std::optional<GameBook> replay;     // played before, not last: a new round may use it
    std::optional<GameBook> lastResort; // the word played last
    while (const auto id = draw.next()) {
        auto book = books.find(*id);
        if (!book || !usable(*book))
            continue;
        if (std::find(playedIds.begin(), playedIds.end(), *id) == playedIds.end())
            return setupFor(*book, difficulty);
        if (*id != playedIds.back()) {
            if (!replay)
                replay = std::move(book);
        } else {
            lastResort = std::move(book);
        }
    }
    if (replay)
        return setupFor(*replay, difficulty);
    if (lastResort)
        return setupFor(*lastResort, difficulty);
    throw CoreError("Not enough books with a title to play hangman");
}

double hangmanScore(const HangmanDifficulty& difficulty, double timeSeconds,
                    std::uint32_t wrongGuesses, std::uint32_t hintsUsed, bool won)
{
    if (!won)
        return 0;
    const double errors = std::min<double>(wrongGuesses, difficulty.maxErrors);
    const double accuracy = 1.0 - 0.5 * errors / difficulty.maxErrors;
    const double hints = std::max(0.5, 1.0 - 0.15 * hintsUsed);
    const double pace = std::clamp(1.0 - 0.5 * (timeSeconds - 30.0) / 270.0, 0.5, 1.0);
    return std::round(1000.0 * difficulty.weight * accuracy * hints * pace);
}

} // namespace vellumora::core::games
