/*
 * Computes a library's gamification status, unlocks achievements, and builds and refreshes the
 * leaderboards shared with connected peers. Status, achievement check and leaderboard all start
 * from readStanding, which derives tracks and streak from the database on each call, while peers'
 * scores come from a cache that only refreshLeaderboards fills. Slow work, such as counting the
 * catalogue or asking peers, is done before the write that stores its outcome. One time, given at
 * construction, serves as today's date and as the stamp of everything stored.
 */
#include "core/gamification/gamification_service.h"

#include "core/base/core_error.h"
#include "core/base/stream_sinks.h"
#include "core/gamification/achievement_rules.h"
#include "core/gamification/gamification_settings.h"
#include "core/gamification/peer_standing_client.h"
#include "core/gamification/progress_counts.h"
#include "core/gamification/progress_rules.h"
#include "core/store/sql/sql_values.h"
#include "protocol/calls/gamification_calls.h"

#include <SQLiteCpp/Statement.h>

#include <algorithm>
#include <limits>

namespace vellumora::core::gamification {

namespace {

using protocol::CoreLeaderboardEntry;

// Limits a 64-bit count to the 32-bit range of the record fields, so that a huge count sticks at
// the maximum instead of wrapping.
std::int32_t clamp32(std::int64_t value)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        value, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

// Everything the status and the achievement check are computed from, in one snapshot.
struct Standing
{
    std::array<protocol::CoreTrackProgress, 4> tracks;
    protocol::CoreStreakInfo streak;
    LibraryCounts counts;
    std::int32_t goal = 0;
};

// Counts first, since tracks and streak are derived from them. The caller passes a database inside
// its own read, which keeps all parts consistent with each other.
Standing readStanding(SQLite::Database& db, const std::string& today)
{
    Standing s;
    s.counts = readLibraryCounts(db, today);
    // In the order of kTracks: collector, reader, lender, cataloguer. status() picks the tracks
    // out by these positions, so a change of order has to be made in both.
    const std::array<std::int64_t, 4> values = {s.counts.booksOwned, s.counts.booksRead,
                                                s.counts.loansMade, s.counts.catalogueEdits};
    for (std::size_t i = 0; i < kTracks.size(); ++i)
        s.tracks[i] = trackProgress(kTracks[i], values[i]);
    s.streak = readingStreak(s.counts.readingSpans, today);
    s.goal = settings::readingGoal(db);
    return s;
}

std::vector<std::string> recentAchievements(SQLite::Database& db)
{
    // Achievements unlocked by one check share the same time; ordering by id as well keeps their
    // sequence, and the cut at the limit, the same on each call.
    SQLite::Statement query(db, "SELECT id FROM gamification_achievements "
                                "ORDER BY unlocked_at DESC, id LIMIT ?1");
    query.bind(1, GamificationService::kRecentAchievements);
    std::vector<std::string> ids;
    while (query.executeStep())
        ids.push_back(query.getColumn(0).getString());
    return ids;
}

// Best first: the higher count, then the higher level; a tie puts this library first, then orders
// by name.
void rank(std::vector<CoreLeaderboardEntry>& entries)
{
    // Example: a count of 120 at level 2 ranks above 90 at level 3, because the level matters only
    // between equal counts.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const CoreLeaderboardEntry& a, const CoreLeaderboardEntry& b) {
                         if (a.current != b.current)
                             return a.current > b.current;
                         if (a.level != b.level)
                             return a.level > b.level;
                         if (a.isSelf != b.isSelf)
                             return a.isSelf;
                         return a.libraryName < b.libraryName;
                     });
}

} // namespace

GamificationService::GamificationService(store::Database& db, Clock::time_point now)
    : db_(db), now_(now)
{
}

std::string GamificationService::today() const
{
    // The first ten characters are the date, in UTC, so a new day for streaks and goals begins at
    // midnight UTC and not at local midnight. checkAchievements takes the first four of them as
    // the year.
    return store::utcText(now_).substr(0, 10);
}

protocol::CoreGamificationStatus GamificationService::status() const
{
    // A single read covers the counts, the settings and the recent achievements, so the parts of
    // the status belong to the same state of the database.
    return db_.read([&](SQLite::Database& db) {
        const Standing s = readStanding(db, today());
        const OverallRank overall = overallRank(s.tracks);
        protocol::CoreGamificationStatus status;
        status.collector = s.tracks[0];
        status.reader = s.tracks[1];
        status.lender = s.tracks[2];
        status.cataloguer = s.tracks[3];
        status.streak = s.streak;
        status.recentAchievements = recentAchievements(db);
        status.config = {settings::achievementsStyle(db), s.goal, clamp32(s.counts.readThisYear),
                         clamp32(s.counts.booksRead)};
        status.level = overall.name;
        status.loansCount = s.counts.loansMade;
        status.editsCount = s.counts.catalogueEdits;
        status.nextLevelProgress = overall.progress;
        status.badgeUrl = overall.badgeUrl;
        return status;
    });
}

std::vector<std::string> GamificationService::checkAchievements()
{
    // Judged on a read snapshot, so that the writer is not held while the catalogue is counted;
    // unlocking the same id twice is harmless, a racing check just finds it unlocked.
    const auto earned = db_.read([&](SQLite::Database& db) -> std::vector<std::string> {
        // When gamification is off nothing is earned, and the empty result returns below before
        // any write begins.
        if (!settings::gamificationEnabled(db))
            return {};
        const Standing s = readStanding(db, today());
        return earnedAchievements(
            {s.tracks, s.streak, s.goal, clamp32(s.counts.readThisYear), today().substr(0, 4)});
    });
    if (earned.empty())
        return {};
    return db_.write([&](SQLite::Database& db) {
        std::vector<std::string> unlocked;
        // An id that is already stored is ignored and keeps its first unlock time. exec() then
        // reports 0 changed rows, so only the ids new in this call are returned.
        SQLite::Statement insert(db, "INSERT OR IGNORE INTO gamification_achievements "
                                     "(id, unlocked_at) VALUES (?1, ?2)");
        const std::string time = store::utcText(now_);
        for (const auto& id : earned) {
            insert.bind(1, id);
            insert.bind(2, time);
            if (insert.exec() > 0)
                unlocked.push_back(id);
            // A statement that has run must be reset before it can be bound and run again for the
            // next id.
            insert.reset();
        }
        return unlocked;
    });
}

void GamificationService::updateReadingGoal(std::optional<std::int32_t> goal)
{
    // No value means the goal is left as it is. A goal of 0 is accepted and stored, and earns no
    // goal achievement.
    if (!goal)
        return;
    if (*goal < 0)
        throw CoreError("A yearly reading goal cannot be negative: " + std::to_string(*goal));
    db_.write([&](SQLite::Database& db) { settings::setReadingGoal(db, *goal); });
}

protocol::CoreLeaderboardResponse
GamificationService::leaderboard(const std::string& selfName) const
{
    return db_.read([&](SQLite::Database& db) {
        if (!settings::leaderboardEnabled(db))
            throw CoreError(kDisabled);
        // This library's own row is computed fresh, while the peers' rows below show what the last
        // successful refresh stored.
        const Standing self = readStanding(db, today());
        std::array<std::vector<CoreLeaderboardEntry>, 4> boards;
        for (std::size_t i = 0; i < kTracks.size(); ++i)
            boards[i].push_back(
                {selfName, self.tracks[i].level, self.tracks[i].current, true, std::nullopt});
        // Read once ahead of the loop and looked up by peer id. The loop runs over the connected
        // peers, so a cached score whose peer is no longer connected does not appear.
        const auto cached = peer_standings::cached(db);
        for (const auto& peer : peer_standings::connectedPeers(db)) {
            const auto it = cached.find(peer.id);
            if (it == cached.end())
                continue; // never heard from: nothing to rank it by
            for (std::size_t i = 0; i < kTracks.size(); ++i)
                boards[i].push_back(
                    {peer.name, it->second[i].level, it->second[i].current, false, peer.id});
        }
        for (auto& board : boards)
            rank(board);
        return protocol::CoreLeaderboardResponse{boards[0], boards[1], boards[2], boards[3],
                                                 settings::leaderboardRefreshedAt(db)};
    });
}

void GamificationService::refreshLeaderboards(bool constrainedNetwork,
                                              const devices::DeviceKeys* keys)
{
    // The setting is checked before anything else, so a disabled leaderboard throws without a peer
    // being asked.
    const auto peers = db_.read([](SQLite::Database& db) {
        if (!settings::leaderboardEnabled(db))
            throw CoreError(kDisabled);
        return peer_standings::connectedPeers(db);
    });
    // Asked outside any transaction: peers may take seconds to answer.
    StandingAnswers fetched;
    // On a constrained network or without keys the answers stay empty: no score is stored and no
    // peer counts as withdrawn, but the write below still runs with the full list of connected
    // peers.
    if (!constrainedNetwork && keys)
        fetched = PeerStandingClient(*keys).fetch(peers);
    const auto changed = db_.write([&](SQLite::Database& db) {
        const std::string time = store::utcText(now_);
        std::vector<std::int32_t> ids;
        // Only peers for which store() returns true are reported as changed.
        for (const auto& [peerId, scores] : fetched.standings)
            if (peer_standings::store(db, peerId, scores, time))
                ids.push_back(peerId);
        // Withdrawn peers are left out of the list to keep. One that still has a cached score is
        // reported as changed, so its cache entry must be looked up before keepOnly runs.
        std::vector<ConnectedPeer> kept;
        for (const auto& peer : peers) {
            if (!fetched.withdrawn.contains(peer.id))
                kept.push_back(peer);
            else if (peer_standings::cached(db).contains(peer.id))
                ids.push_back(peer.id);
        }
        peer_standings::keepOnly(db, kept);
        // On a constrained network the earlier refresh time stays, as no peer was asked.
        if (!constrainedNetwork)
            settings::setLeaderboardRefreshedAt(db, time);
        return ids;
    });
    // Published after the write has returned, one event per changed peer, so that a subscriber who
    // reads the leaderboard in response finds the new scores.
    for (const auto peerId : changed)
        StreamSinks::instance().publish(protocol::SubscribeLeaderboardChanges::functionId,
                                        protocol::CoreLeaderboardChangedEvent{peerId});
}

} // namespace vellumora::core::gamification
