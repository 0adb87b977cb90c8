#pragma once

// The mini-games for the pictures: earlier hangman games of this library and the network board
// other libraries sent (written straight into the library file, as the core would keep them),
// and games played to the state a picture asks for. Test tooling only.

#include "providers/games/hangman_provider.h"
#include "providers/games/memory_game_provider.h"
#include "providers/games/sliding_puzzle_provider.h"
#include "ui/frame/state/app_state.h"

#include <QCoro/QCoroTimer>
#include <QDateTime>

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <queue>
#include <vector>

namespace vellumora::screens {

// Seven finished games over the last weeks and five other libraries on the network board.
inline void addSampleGames(sqlite3* db)
{
    if (!db)
        return;
    const struct
    {
        const char* difficulty;
        double seconds;
        int errors;
        int hints;
        bool won;
        double score;
        int daysAgo;
    } games[] = {
        {"hard", 74.5, 1, 0, true, 1350, 2}, {"medium", 48.2, 0, 1, true, 1063, 5},
        {"easy", 39.9, 2, 0, true, 875, 9},  {"medium", 121.0, 3, 2, true, 612, 12},
        {"hard", 95.3, 5, 1, false, 0, 15},  {"easy", 22.4, 0, 0, true, 1000, 21},
        {"easy", 61.0, 8, 2, false, 0, 30},
    };
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO game_scores (game, difficulty, time_seconds, errors, "
                       "hints_used, won, score, played_at) VALUES ('hangman', ?, ?, ?, ?, ?, ?, ?)",
                       -1, &insert, nullptr);
    for (const auto& g : games) {
        const QByteArray when =
            QDateTime::currentDateTimeUtc().addDays(-g.daysAgo).toString(Qt::ISODate).toUtf8();
        sqlite3_bind_text(insert, 1, g.difficulty, -1, SQLITE_TRANSIENT);
        sqlite3_bind_double(insert, 2, g.seconds);
        sqlite3_bind_int(insert, 3, g.errors);
        sqlite3_bind_int(insert, 4, g.hints);
        sqlite3_bind_int(insert, 5, g.won ? 1 : 0);
        sqlite3_bind_double(insert, 6, g.score);
        sqlite3_bind_text(insert, 7, when.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);

    const struct
    {
        const char* player;
        double score;
        const char* difficulty;
    } board[] = {
        {"Bibliothèque des Tilleuls", 1425, "hard"}, {"Maple Street Readers", 1180, "medium"},
        {"Atelier des livres", 1010, "hard"},        {"Casa del Libro Ana", 870, "medium"},
        {"Northside Book Club", 640, "easy"},
    };
    sqlite3_prepare_v2(db,
                       "INSERT INTO game_leaderboard_rows (game, position, player_name, score, "
                       "difficulty, extra_text, is_self, fetched_at) "
                       "VALUES ('hangman', ?, ?, ?, ?, '', 0, ?)",
                       -1, &insert, nullptr);
    const QByteArray now = QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toUtf8();
    int position = 1;
    for (const auto& row : board) {
        sqlite3_bind_int(insert, 1, position++);
        sqlite3_bind_text(insert, 2, row.player, -1, SQLITE_TRANSIENT);
        sqlite3_bind_double(insert, 3, row.score);
        sqlite3_bind_text(insert, 4, row.difficulty, -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 5, now.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
}

// The keys of the word's letters, and keys that are not in it.
inline QStringList hangmanKeys(const HangmanProvider& game, bool inWord)
{
    QStringList in;
    for (const HangmanChar& c : game.chars())
        if (c.isLetter && !in.contains(c.normalized))
            in << c.normalized;
    if (inWord)
        return in;
    QStringList out;
    for (const QChar c : QStringLiteral("zqxwkjyvbhgfmpucdlotnirsae"))
        if (!in.contains(QString(c)))
            out << QString(c);
    return out;
}

// "books" or "classic" chooses the drawing; "play" deals a medium game (unless one is on) and
// makes two right and two wrong guesses and takes the text hint; "won" and "lost" play the game
// (or a new one) to its end.
inline QCoro::Task<bool> playHangman(AppState& state, QString what)
{
    HangmanProvider& game = state.hangman();
    if (what == QLatin1String("books") || what == QLatin1String("classic")) {
        co_await game.setVisualMode(what == QLatin1String("books") ? HangmanVisualMode::books
                                                                   : HangmanVisualMode::classic);
        co_return true;
    }
    if (what != QLatin1String("play") && what != QLatin1String("won") &&
        what != QLatin1String("lost"))
        co_return false;
    if (game.phase() != HangmanPhase::playing) {
        if (game.difficulties().isEmpty())
            co_await game.loadDifficulties();
        game.selectDifficulty(QStringLiteral("medium"));
        co_await game.startGame();
    }
    if (game.phase() != HangmanPhase::playing)
        co_return false;
    const QStringList right = hangmanKeys(game, true);
    const QStringList wrong = hangmanKeys(game, false);
    if (what == QLatin1String("play")) {
        game.guessChar(right.value(0));
        game.guessChar(wrong.value(0));
        game.guessChar(right.value(1));
        game.guessChar(wrong.value(1));
        game.useHint();
    } else if (what == QLatin1String("won")) {
        game.guessChar(wrong.value(0));
        for (const QString& key : right)
            game.guessChar(key);
    } else {
        for (int i = 0; game.phase() == HangmanPhase::playing && i < wrong.size(); ++i)
            game.guessChar(wrong[i]);
    }
    // The core records the result and ranks it.
    co_await QCoro::sleepFor(std::chrono::milliseconds(500));
    co_return true;
}

// Turns the card at `position` and its twin, then waits out the pause.
inline QCoro::Task<void> memoryPairFound(MemoryGameProvider& game, int position)
{
    int twin = -1;
    for (int i = 0; i < game.cards().size(); ++i)
        if (i != position && game.cards()[i].pairId == game.cards()[position].pairId)
            twin = i;
    game.flipCard(position);
    game.flipCard(twin);
    co_await QCoro::sleepFor(std::chrono::milliseconds(MemoryGameProvider::kMatchPauseMs + 100));
}

// "play" deals a medium memory game (unless one is on), finds one pair and turns one more card
// up; "master" does the same on a master deal (30 cards); "won" finds every pair of an easy one.
inline QCoro::Task<bool> playMemory(AppState& state, QString what)
{
    MemoryGameProvider& game = state.memoryGame();
    const bool master = what == QLatin1String("master");
    if (what != QLatin1String("play") && what != QLatin1String("won") && !master)
        co_return false;
    if (game.phase() != MemoryPhase::playing) {
        if (game.difficulties().isEmpty())
            co_await game.loadDifficulties();
        game.selectDifficulty(what == QLatin1String("won") ? QStringLiteral("easy")
                              : master                     ? QStringLiteral("master")
                                                           : QStringLiteral("medium"));
        co_await game.startGame();
    }
    if (game.phase() != MemoryPhase::playing)
        co_return false;
    if (what == QLatin1String("play") || master) {
        co_await memoryPairFound(game, 0);
        // One more card up: the first of a try stays up (no pause runs for it).
        for (int i = 1; i < game.cards().size(); ++i) {
            if (!game.cards()[i].matched) {
                game.flipCard(i);
                break;
            }
        }
        co_await QCoro::sleepFor(std::chrono::milliseconds(400)); // the card's turn
        co_return true;
    }
    for (int i = 0; i < game.cards().size() && game.phase() == MemoryPhase::playing; ++i)
        if (!game.cards()[i].matched)
            co_await memoryPairFound(game, i);
    co_await QCoro::sleepFor(std::chrono::milliseconds(500));
    co_return true;
}

// The cells to tap, in order, that solve a 3 × 3 board (breadth-first over its positions).
inline std::vector<int> puzzleSolution(const QList<int>& tiles, int emptyIndex)
{
    using Board = std::vector<int>;
    const Board start(tiles.begin(), tiles.end());
    Board goal = {1, 2, 3, 4, 5, 6, 7, 8, 0};
    std::map<Board, std::pair<Board, int>> from; // board → (previous board, cell tapped)
    std::queue<std::pair<Board, int>> open;
    open.push({start, emptyIndex});
    from[start] = {{}, -1};
    while (!open.empty()) {
        auto [board, gap] = open.front();
        open.pop();
        if (board == goal) {
            std::vector<int> taps;
            for (Board at = board; from[at].second >= 0; at = from[at].first)
                taps.insert(taps.begin(), from[at].second);
            return taps;
        }
        for (const int cell :
             {gap - 3, gap + 3, gap % 3 ? gap - 1 : -1, gap % 3 < 2 ? gap + 1 : -1}) {
            if (cell < 0 || cell > 8)
                continue;
            Board next = board;
            std::swap(next[gap], next[cell]);
            if (from.emplace(next, std::pair{board, cell}).second)
                open.push({next, cell});
        }
    }
    return {};
}

// "play" deals an easy puzzle (unless one is on) and makes two moves; "won" solves it.
inline QCoro::Task<bool> playPuzzle(AppState& state, QString what)
{
    SlidingPuzzleProvider& game = state.slidingPuzzle();
    if (what != QLatin1String("play") && what != QLatin1String("won"))
        co_return false;
    if (game.phase() != PuzzlePhase::playing) {
        if (game.difficulties().isEmpty())
            co_await game.loadDifficulties();
        game.selectDifficulty(QStringLiteral("easy"));
        co_await game.startGame();
    }
    if (game.phase() != PuzzlePhase::playing || game.gridSize() != 3)
        co_return false;
    const std::vector<int> taps = puzzleSolution(game.tiles(), game.emptyIndex());
    if (what == QLatin1String("play")) {
        for (std::size_t i = 0; i < std::min<std::size_t>(2, taps.size()); ++i)
            game.moveTile(taps[i]);
        co_await QCoro::sleepFor(std::chrono::milliseconds(300));
        co_return true;
    }
    for (const int cell : taps)
        game.moveTile(cell);
    co_await QCoro::sleepFor(std::chrono::milliseconds(500));
    co_return game.phase() == PuzzlePhase::complete;
}

} // namespace vellumora::screens
