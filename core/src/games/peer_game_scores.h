#pragma once

#include "core/devices/local_installation.h"
#include "core/games/game_score_store.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vellumora::core::games {

// The game scores connected libraries share with each other: a signed call of the peer listener
// answers this library's best score of each difficulty of one game while it shares its
// statistics, and a refresh asks every connected library with an address for them.
namespace peer_game_scores {

inline constexpr const char* kPath = "/api/peers/game-scores";
inline constexpr const char* kNotShared = "not shared";
// Peers asked side by side, under one deadline well inside the application's 15 s.
inline constexpr std::chrono::seconds kDeadline{8};
inline constexpr std::size_t kMaxInFlight = 8;
// An answer holds a handful of rows; anything far larger is not one.
inline constexpr std::size_t kMaxAnswerBytes = 64 * 1024;
inline constexpr std::size_t kMaxNameLength = 100;
inline constexpr double kMaxScore = 1e7;

// What the listener answers for `game`: {"game", "name", "scores": [{"difficulty", "score",
// "played_at"}]}.
nlohmann::ordered_json answer(GameScoreStore& scores, GameKind game, const std::string& name);

// The rows of a peer's answer, each shown under the name this library stored for the peer (cut to
// one line of at most 100 characters), never the name the answer gives; none when the answer is
// not one for `game`. Untrusted: scores must be finite and in range, rows of difficulties the game
// does not have are dropped, and of several rows of one difficulty only the best is kept.
std::optional<std::vector<LeaderboardRow>> rowsOf(const nlohmann::ordered_json& answer,
                                                  GameKind game, std::int64_t peerId,
                                                  const std::string& storedName);

// A connected library as a refresh asks it.
struct AskedPeer
{
    std::int64_t id = 0;
    std::string name;
    std::string url;
    std::string ed25519Hex;
};

// The active peers that can be asked: with an address (a library reached only through the relay
// is left out) and a stored key to check the answer's signature.
std::vector<AskedPeer> askablePeers(devices::LocalInstallation& installation);

// Asks `peers` for their scores of `game`, at most 8 at a time, until `deadline`.
PeerBoardAnswers ask(const devices::DeviceKeys& keys, const std::vector<AskedPeer>& peers,
                     GameKind game, std::chrono::steady_clock::time_point deadline);

// One line of at most `limit` characters (UTF-8), control characters dropped, spaces trimmed.
std::string oneLineName(const std::string& text, std::size_t limit = kMaxNameLength);

} // namespace peer_game_scores

} // namespace vellumora::core::games
