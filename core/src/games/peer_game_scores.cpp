#include "core/games/peer_game_scores.h"

#include "core/catalogues/bounded_tasks.h"
#include "core/games/hangman_game.h"
#include "core/games/memory_game.h"
#include "core/games/sliding_puzzle.h"
#include "core/peers/peer_client.h"
#include "core/peers/peer_store.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <mutex>

namespace vellumora::core::games::peer_game_scores {

namespace {

using Clock = std::chrono::steady_clock;

bool knownDifficulty(GameKind game, const std::string& name)
{
    try {
        switch (game) {
        case GameKind::hangman:
            hangmanDifficulty(name);
            break;
        case GameKind::memory:
            memoryDifficulty(name);
            break;
        case GameKind::puzzle:
            puzzleDifficulty(name);
            break;
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// What one peer said: its rows, that it does not share (or said nothing usable), or nothing.
enum class PeerOutcome { shared, withdrawn, silent };

// No answer, or a failure that passes: what the peer showed before still stands.
bool passing(int status)
{
    return status == 0 || status == 429 || status >= 500;
}

struct PeerReply
{
    PeerOutcome outcome = PeerOutcome::silent;
    std::vector<LeaderboardRow> rows;
};

PeerReply askOne(const devices::DeviceKeys& keys, const AskedPeer& peer, GameKind game,
                 Clock::time_point deadline)
{
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0)
        return {};
    peers::PeerAnswer answer;
    try {
        peers::PeerClient client(peer.url, left);
        answer =
            client.signedPost(keys, peer.ed25519Hex, kPath,
                              peers::Json{{"game", std::string(gameKey(game))}}, kMaxAnswerBytes);
    } catch (const peers::PeerAnswerTooLarge&) {
        return {PeerOutcome::withdrawn, {}};
    } catch (const peers::PeerCallError& e) {
        // An answer not signed by the peer is none to show, but a peer that did not answer, or
        // failed for a moment (busy, starting, no identity yet: 5xx, 429 unsigned), keeps its rows.
        return {passing(e.status) ? PeerOutcome::silent : PeerOutcome::withdrawn, {}};
    } catch (const std::exception&) {
        return {PeerOutcome::withdrawn, {}};
    }
    if (answer.status != 200)
        return {passing(answer.status) ? PeerOutcome::silent : PeerOutcome::withdrawn, {}};
    auto rows = rowsOf(answer.body, game, peer.id, peer.name);
    if (!rows)
        return {PeerOutcome::withdrawn, {}};
    return {PeerOutcome::shared, std::move(*rows)};
}

} // namespace

std::string oneLineName(const std::string& text, std::size_t limit)
{
    std::string line = text.substr(0, text.find_first_of("\r\n"));
    std::string out;
    std::size_t characters = 0;
    for (std::size_t i = 0; i < line.size() && characters < limit;) {
        const auto lead = static_cast<unsigned char>(line[i]);
        const std::size_t length = lead < 0x80           ? 1
                                   : (lead >> 5) == 0x6  ? 2
                                   : (lead >> 4) == 0xE  ? 3
                                   : (lead >> 3) == 0x1E ? 4
                                                         : 1;
        if (lead < 0x20 || lead == 0x7F || i + length > line.size()) {
            ++i;
            continue;
        }
        out.append(line, i, length);
        i += length;
        ++characters;
    }
    const auto first = out.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return out.substr(first, out.find_last_not_of(' ') - first + 1);
}

nlohmann::ordered_json answer(GameScoreStore& scores, GameKind game, const std::string& name)
{
    auto rows = nlohmann::ordered_json::array();
    for (const LeaderboardRow& best : scores.bestByDifficulty(game))
        rows.push_back({{"difficulty", best.difficulty},
                        {"score", best.score},
                        {"played_at", best.extraText}});
    return {{"game", std::string(gameKey(game))}, {"name", name}, {"scores", rows}};
}

std::optional<std::vector<LeaderboardRow>> rowsOf(const nlohmann::ordered_json& answer,
                                                  GameKind game, std::int64_t peerId,
                                                  const std::string& storedName)
{
    if (!answer.is_object() || !answer.contains("scores") || !answer["scores"].is_array() ||
        answer.value("game", std::string()) != gameKey(game))
        return std::nullopt;
    // Shown under the name this library keeps for the peer, whatever the peer calls itself.
    const std::string name = oneLineName(storedName);
    // One row per difficulty, the best: a peer cannot fill the board.
    std::vector<LeaderboardRow> rows;
    for (const auto& entry : answer["scores"]) {
        if (!entry.is_object() || !entry.contains("score") || !entry["score"].is_number() ||
            !entry.contains("difficulty") || !entry["difficulty"].is_string())
            continue;
        const double score = entry["score"].get<double>();
        const auto difficulty = entry["difficulty"].get<std::string>();
        if (!std::isfinite(score) || score < 0 || score > kMaxScore ||
            !knownDifficulty(game, difficulty))
            continue;
        const auto when = entry.contains("played_at") && entry["played_at"].is_string()
                              ? oneLineName(entry["played_at"].get<std::string>(), 40)
                              : std::string();
        const auto same = std::find_if(rows.begin(), rows.end(), [&](const LeaderboardRow& row) {
            return row.difficulty == difficulty;
        });
        if (same == rows.end())
            rows.push_back({name, score, difficulty, when, false, peerId});
        else if (score > same->score)
            *same = {name, score, difficulty, when, false, peerId};
    }
    return rows;
}

std::vector<AskedPeer> askablePeers(devices::LocalInstallation& installation)
{
    std::vector<AskedPeer> out;
    for (const peers::PeerRow& peer : peers::PeerStore(*installation.database).list()) {
        if (peer.status != "active" || peer.url.empty() || !peer.ed25519PublicKey)
            continue;
        out.push_back(
            {peer.id, peer.displayName.value_or(peer.name), peer.url, *peer.ed25519PublicKey});
    }
    return out;
}

PeerBoardAnswers ask(const devices::DeviceKeys& keys, const std::vector<AskedPeer>& peers,
                     GameKind game, Clock::time_point deadline)
{
    struct Shared
    {
        std::mutex mutex;
        std::vector<std::optional<PeerReply>> replies;
        std::atomic<std::size_t> next{0};
    };
    auto shared = std::make_shared<Shared>();
    shared->replies.resize(peers.size());
    // The workers hold copies: a worker still waiting after the deadline outlives this call.
    auto asked = std::make_shared<const std::vector<AskedPeer>>(peers);
    auto signer = std::make_shared<const devices::DeviceKeys>(keys);
    std::vector<std::function<std::optional<bool>()>> workers;
    for (std::size_t w = 0; w < std::min(kMaxInFlight, peers.size()); ++w) {
        workers.push_back([shared, asked, signer, game, deadline]() -> std::optional<bool> {
            for (;;) {
                const std::size_t i = shared->next.fetch_add(1);
                if (i >= asked->size() || Clock::now() >= deadline)
                    return true;
                PeerReply reply = askOne(*signer, (*asked)[i], game, deadline);
                std::lock_guard lock(shared->mutex);
                shared->replies[i] = std::move(reply);
            }
        });
    }
    catalogues::BoundedTasks::run(std::move(workers), deadline);

    PeerBoardAnswers answers;
    std::lock_guard lock(shared->mutex);
    for (std::size_t i = 0; i < peers.size(); ++i) {
        answers.connected.insert(peers[i].id);
        const auto& reply = shared->replies[i];
        if (!reply || reply->outcome == PeerOutcome::silent)
            continue;
        if (reply->outcome == PeerOutcome::shared)
            answers.shared[peers[i].id] = reply->rows;
        else
            answers.withdrawn.insert(peers[i].id);
    }
    return answers;
}

} // namespace vellumora::core::games::peer_game_scores
