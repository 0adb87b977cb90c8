#include "core/games/network_board.h"

#include "core/base/core_error.h"
#include "core/base/stream_sinks.h"
#include "core/core_context.h"
#include "core/devices/local_installation.h"
#include "core/games/peer_game_scores.h"
#include "core/gamification/gamification_settings.h"
#include "protocol/calls/gamification_calls.h"

namespace vellumora::core::games {

namespace {

constexpr const char* kDefaultPlayerName = "My library";

// What the connected libraries answer for `game`; nothing while the network leaderboard is off
// or before the library has its keys. Asked outside any transaction: peers take time to answer.
PeerBoardAnswers askConnectedLibraries(GameKind game)
{
    auto installation = devices::LocalInstallation::current();
    const bool networkOn = installation.database->read(
        [](SQLite::Database& db) { return gamification::settings::leaderboardEnabled(db); });
    if (!networkOn || !installation.keys)
        return {};
    const auto peers = peer_game_scores::askablePeers(installation);
    return peer_game_scores::ask(*installation.keys, peers, game,
                                 std::chrono::steady_clock::now() + peer_game_scores::kDeadline);
}

} // namespace

std::vector<LeaderboardRow> refreshNetworkBoard(GameKind game)
{
    const std::string name = CoreContext::instance().libraryName().value_or("");
    const PeerBoardAnswers answers = askConnectedLibraries(game);
    bool changed = false;
    const auto db = CoreContext::instance().database();
    auto rows = GameScoreStore(*db).refreshBoard(game, name.empty() ? kDefaultPlayerName : name,
                                                 answers, changed);
    if (changed)
        StreamSinks::instance().publish(protocol::SubscribeLeaderboardChanges::functionId,
                                        protocol::CoreLeaderboardChangedEvent{0});
    return rows;
}

GameKind gameOfKey(std::string_view key)
{
    for (const auto kind : {GameKind::hangman, GameKind::memory, GameKind::puzzle})
        if (gameKey(kind) == key)
            return kind;
    throw CoreError("\"" + std::string(key) + "\" is not a game");
}

} // namespace vellumora::core::games
