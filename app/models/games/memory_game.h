#pragma once

#include "models/games/game_leaderboard_entry.h"
#include "protocol/records/game_records.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace vellumora {

// matchCheck lasts while two turned cards wait to be compared.
enum class MemoryPhase { setup, playing, matchCheck, complete };

// One card of the deck. A matched card stays flipped.
struct MemoryCard
{
    int pairId = 0;
    // The cover the card's face shows, as the core gives it, and the title of its book.
    QString coverUrl;
    QString title;
    bool flipped = false;
    bool matched = false;

    bool operator==(const MemoryCard&) const = default;
};

// A finished memory game as the core scored it. Immutable.
struct MemoryGameScore
{
    std::optional<std::int32_t> id;
    QString difficulty;
    double timeSeconds = 0;
    // Tries that turned two different covers.
    int errors = 0;
    double score = 0;
    QString playedAt;
    // Only for the score that finishing a game answers.
    QStringList newAchievements;

    QString formattedScore() const { return gameScoreText(score); }
    QString formattedTime() const { return gameClockText(timeSeconds); }

    static MemoryGameScore fromCore(const protocol::CoreMemoryScore& record, bool withAchievements);
};

GameScoreRow gameScoreRow(const MemoryGameScore& score);

} // namespace vellumora
