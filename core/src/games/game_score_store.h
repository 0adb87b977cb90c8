#pragma once

#include "core/games/game_result.h"
#include "core/store/database.h"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace vellumora::core::games {

// A row of a game's network leaderboard as the core caches it.
struct LeaderboardRow
{
    std::string playerName;
    double score = 0;
    std::string difficulty;
    std::string extraText; // when the score was made
    bool isSelf = false;
    // The connected library the row came from; none for this library's own row.
    std::optional<std::int64_t> peerId;

    bool operator==(const LeaderboardRow&) const = default;
};

// What a refresh heard from the connected libraries it asked: a peer's rows replace the ones held
// for it; a peer that answered that it does not share (or answered nothing usable) loses its
// rows; a peer not named here (it did not answer in time) keeps them. Rows of libraries that are
// no longer connected go.
struct PeerBoardAnswers
{
    std::map<std::int64_t, std::vector<LeaderboardRow>> shared;
    std::set<std::int64_t> withdrawn;
    std::set<std::int64_t> connected;
};

// The results of the games, the achievements they unlocked, and the cached network boards.
class GameScoreStore
{
public:
    // How many results a top-score list holds.
    static constexpr std::size_t kTopScores = 20;

    explicit GameScoreStore(store::Database& db) : db_(db) {}

    // Stores a finished game (its id and time set here) and unlocks those of `earned` that this
    // library had not unlocked yet, in one transaction. Answers the stored result and the ids
    // unlocked now, in the order of `earned`.
    std::pair<GameResult, std::vector<std::string>> record(GameResult result,
                                                           const std::vector<std::string>& earned);

    // The game's best results: highest score first, the earlier result first among equal scores.
    std::vector<GameResult> topScores(GameKind game, std::size_t limit = kTopScores) const;

    // Forgets the game's results and this library's row of its cached board. Achievements stay:
    // they were earned.
    void reset(GameKind game);

    // The cached board in rank order; empty until a refresh filled it.
    std::vector<LeaderboardRow> cachedBoard(GameKind game) const;

    // Rebuilds the cached board from the rows of other libraries it holds and this library's best
    // result of each difficulty, shown under `playerName`; answers the new board in rank order.
    std::vector<LeaderboardRow> refreshBoard(GameKind game, const std::string& playerName);
    // The same with what the connected libraries answered; `changed` tells whether the board
    // differs from the one held before.
    std::vector<LeaderboardRow> refreshBoard(GameKind game, const std::string& playerName,
                                             const PeerBoardAnswers& peers, bool& changed);
    // This library's best result of each difficulty of `game` that scored: what it shares.
    std::vector<LeaderboardRow> bestByDifficulty(GameKind game) const;

private:
    store::Database& db_;
};

} // namespace vellumora::core::games
