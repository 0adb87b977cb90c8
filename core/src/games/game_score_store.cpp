#include "core/games/game_score_store.h"

#include "core/store/sql/sql_values.h"

#include <SQLiteCpp/Statement.h>

#include <algorithm>

namespace vellumora::core::games {

namespace {

constexpr const char* kResultColumns = "id, difficulty, time_seconds, errors, hints_used, won, "
                                       "moves, par_moves, extra_number, score, played_at";

GameResult readResult(GameKind game, const SQLite::Statement& s)
{
    GameResult r;
    r.game = game;
    r.id = s.getColumn(0).getInt();
    r.difficulty = s.getColumn(1).getString();
    r.timeSeconds = s.getColumn(2).getDouble();
    r.errors = s.getColumn(3).getInt();
    r.hintsUsed = s.getColumn(4).getInt();
    r.won = s.getColumn(5).getInt() != 0;
    r.moves = s.getColumn(6).getInt();
    r.parMoves = s.getColumn(7).getInt();
    r.extraNumber = s.getColumn(8).getInt();
    r.score = s.getColumn(9).getDouble();
    r.playedAt = s.getColumn(10).getString();
    return r;
}

std::vector<LeaderboardRow> readBoard(SQLite::Database& db, GameKind game)
{
    SQLite::Statement query(db, "SELECT player_name, score, difficulty, extra_text, is_self, "
                                "peer_id FROM game_leaderboard_rows WHERE game = ? "
                                "ORDER BY position");
    query.bind(1, std::string(gameKey(game)));
    // Counted first: a board of ten thousand rows is not moved about while it grows.
    SQLite::Statement count(db, "SELECT count(*) FROM game_leaderboard_rows WHERE game = ?");
    count.bind(1, std::string(gameKey(game)));
    std::vector<LeaderboardRow> rows;
    if (count.executeStep())
        rows.reserve(static_cast<std::size_t>(count.getColumn(0).getInt64()));
    while (query.executeStep()) {
        LeaderboardRow row{query.getColumn(0).getString(),   query.getColumn(1).getDouble(),
                           query.getColumn(2).getString(),   query.getColumn(3).getString(),
                           query.getColumn(4).getInt() != 0, std::nullopt};
        if (!query.getColumn(5).isNull())
            row.peerId = query.getColumn(5).getInt64();
        rows.push_back(std::move(row));
    }
    return rows;
}

// The library's best result of each difficulty that scored, without a player name.
std::vector<LeaderboardRow> bestIn(SQLite::Database& db, GameKind game)
{
    // SQLite takes the other columns from the row holding the maximum.
    SQLite::Statement query(db, "SELECT difficulty, max(score), played_at FROM game_scores "
                                "WHERE game = ? AND score > 0 GROUP BY difficulty "
                                "ORDER BY difficulty");
    query.bind(1, std::string(gameKey(game)));
    std::vector<LeaderboardRow> rows;
    while (query.executeStep())
        rows.push_back({std::string(), query.getColumn(1).getDouble(),
                        query.getColumn(0).getString(), query.getColumn(2).getString(), true,
                        std::nullopt});
    return rows;
}

} // namespace

std::pair<GameResult, std::vector<std::string>>
GameScoreStore::record(GameResult result, const std::vector<std::string>& earned)
{
    return db_.write([&](SQLite::Database& db) {
        result.playedAt = store::utcNowText();
        SQLite::Statement insert(
            db, "INSERT INTO game_scores (game, difficulty, time_seconds, errors, hints_used, won, "
                "moves, par_moves, extra_number, score, played_at) "
                "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        insert.bind(1, std::string(gameKey(result.game)));
        insert.bind(2, result.difficulty);
        insert.bind(3, result.timeSeconds);
        insert.bind(4, result.errors);
        insert.bind(5, result.hintsUsed);
        store::bindBool(insert, 6, result.won);
        insert.bind(7, result.moves);
        insert.bind(8, result.parMoves);
        insert.bind(9, result.extraNumber);
        insert.bind(10, result.score);
        insert.bind(11, result.playedAt);
        insert.exec();
        result.id = static_cast<std::int32_t>(db.getLastInsertRowid());

        std::vector<std::string> unlocked;
        SQLite::Statement unlock(db, "INSERT OR IGNORE INTO game_achievements (id, game, "
                                     "unlocked_at) VALUES (?, ?, ?)");
        for (const auto& id : earned) {
            unlock.reset();
            unlock.bind(1, id);
            unlock.bind(2, std::string(gameKey(result.game)));
            unlock.bind(3, result.playedAt);
            if (unlock.exec() == 1)
                unlocked.push_back(id);
        }
        return std::pair{result, unlocked};
    });
}

std::vector<GameResult> GameScoreStore::topScores(GameKind game, std::size_t limit) const
{
    return db_.read([&](SQLite::Database& db) {
        SQLite::Statement query(db, std::string("SELECT ") + kResultColumns +
                                        " FROM game_scores WHERE game = ? "
                                        "ORDER BY score DESC, id LIMIT ?");
        query.bind(1, std::string(gameKey(game)));
        query.bind(2, static_cast<std::int64_t>(limit));
        std::vector<GameResult> results;
        while (query.executeStep())
            results.push_back(readResult(game, query));
        return results;
    });
}

void GameScoreStore::reset(GameKind game)
{
    db_.write([&](SQLite::Database& db) {
        for (const char* sql : {"DELETE FROM game_scores WHERE game = ?",
                                "DELETE FROM game_leaderboard_rows WHERE game = ? AND is_self"}) {
            SQLite::Statement remove(db, sql);
            remove.bind(1, std::string(gameKey(game)));
            remove.exec();
        }
    });
}

std::vector<LeaderboardRow> GameScoreStore::cachedBoard(GameKind game) const
{
    return db_.read([&](SQLite::Database& db) { return readBoard(db, game); });
}

std::vector<LeaderboardRow> GameScoreStore::refreshBoard(GameKind game,
                                                         const std::string& playerName)
{
    bool changed = false;
    return refreshBoard(game, playerName, PeerBoardAnswers{}, changed);
}

std::vector<LeaderboardRow> GameScoreStore::refreshBoard(GameKind game,
                                                         const std::string& playerName,
                                                         const PeerBoardAnswers& peers,
                                                         bool& changed)
{
    const std::string key(gameKey(game));
    return db_.write([&](SQLite::Database& db) {
        const std::vector<LeaderboardRow> before = readBoard(db, game);
        std::vector<LeaderboardRow> rows;
        rows.reserve(before.size());
        for (const LeaderboardRow& row : before) {
            if (row.isSelf)
                continue;
            // Rows cached before they carried their library stay as they were.
            if (row.peerId &&
                (!peers.connected.contains(*row.peerId) || peers.shared.contains(*row.peerId) ||
                 peers.withdrawn.contains(*row.peerId)))
                continue;
            rows.push_back(row);
        }
        for (const auto& [peerId, shared] : peers.shared) {
            if (peers.connected.contains(peerId))
                rows.insert(rows.end(), shared.begin(), shared.end());
        }

        // This library's best of each difficulty, as the peers show theirs; a lost game (score 0)
        // does not put it on the board.
        for (auto& own : bestIn(db, game)) {
            own.playerName = playerName;
            rows.push_back(std::move(own));
        }
        std::stable_sort(rows.begin(), rows.end(),
                         [](const auto& a, const auto& b) { return a.score > b.score; });
        changed = rows != before;

        SQLite::Statement clear(db, "DELETE FROM game_leaderboard_rows WHERE game = ?");
        clear.bind(1, key);
        clear.exec();
        SQLite::Statement insert(db, "INSERT INTO game_leaderboard_rows (game, position, "
                                     "player_name, score, difficulty, extra_text, is_self, "
                                     "fetched_at, peer_id) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
        const std::string now = store::utcNowText();
        for (std::size_t i = 0; i < rows.size(); ++i) {
            insert.reset();
            insert.bind(1, key);
            insert.bind(2, static_cast<std::int64_t>(i + 1));
            insert.bind(3, rows[i].playerName);
            insert.bind(4, rows[i].score);
            insert.bind(5, rows[i].difficulty);
            insert.bind(6, rows[i].extraText);
            store::bindBool(insert, 7, rows[i].isSelf);
            insert.bind(8, now);
            if (rows[i].peerId)
                insert.bind(9, *rows[i].peerId);
            else
                insert.bind(9);
            insert.exec();
        }
        return rows;
    });
}

std::vector<LeaderboardRow> GameScoreStore::bestByDifficulty(GameKind game) const
{
    return db_.read([&](SQLite::Database& db) { return bestIn(db, game); });
}

} // namespace vellumora::core::games
