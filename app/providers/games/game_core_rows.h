#pragma once

// Turning the core's game records into the states' own: the rows of a network leaderboard (on a
// worker from a thousand rows up, so a push reload of a board of ten thousand never holds up the
// page) and the local top scores.

#include "models/games/game_leaderboard_entry.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>
#include <QFuture>
#include <QList>
#include <QtConcurrent/QtConcurrentRun>

#include <vector>

namespace vellumora {

template <class CoreEntry>
QList<GameLeaderboardEntry> gameBoardRows(const std::vector<CoreEntry>& records)
{
    QList<GameLeaderboardEntry> rows;
    rows.reserve(static_cast<qsizetype>(records.size()));
    for (const auto& record : records)
        rows.append(GameLeaderboardEntry::fromCore(record));
    return rows;
}

inline constexpr std::size_t kGameBoardRowsOnAWorker = 1000;

template <class CoreEntry>
QCoro::Task<QList<GameLeaderboardEntry>> gameBoardConverted(std::vector<CoreEntry> records)
{
    if (records.size() < kGameBoardRowsOnAWorker)
        co_return gameBoardRows(records);
    QFuture<QList<GameLeaderboardEntry>> converted =
        QtConcurrent::run([records = std::move(records)] { return gameBoardRows(records); });
    co_await converted;
    co_return converted.takeResult();
}

// Top scores carry no achievements (only a finished game's own score does).
template <class Score, class CoreScore>
QList<Score> gameTopScores(const std::vector<CoreScore>& records)
{
    QList<Score> scores;
    scores.reserve(static_cast<qsizetype>(records.size()));
    for (const auto& record : records)
        scores.append(Score::fromCore(record, false));
    return scores;
}

} // namespace vellumora
