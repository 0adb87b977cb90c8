#pragma once

#include "models/games/memory_game.h"
#include "providers/games/game_state.h"

#include <QList>
#include <QString>

#include <optional>
#include <vector>

namespace vellumora {

class FfiService;

// The memory game: the core deals a deck of the library's covers in pairs, the player turns two
// cards at a time, a found pair stays up, two different covers turn back after a pause (counted
// in the game's time), and the last pair found ends the game.
//
// A deck is checked before it is played: an empty or odd deck, or one with a pair id that is not
// on exactly two cards, fails the start with its text (such a deck could never be finished). The
// pause belongs to its game: a return to setup or a new deal cancels it.
class MemoryGameProvider : public GameState<MemoryGameScore>
{
public:
    static constexpr int kMatchPauseMs = 800;

    MemoryGameProvider(FfiService& ffi, Deps deps, QObject* parent = nullptr);
    ~MemoryGameProvider() override;

    MemoryPhase phase() const;
    const QList<MemoryCard>& cards() const { return cards_; }
    int matchedPairs() const { return matchedPairs_; }
    int totalPairs() const { return totalPairs_; }
    int errors() const { return errors_; }

    // The one play operation: turns the card at `position` when the rules allow it.
    void flipCard(int position);

    // Throws AppException naming what makes the deck unplayable.
    static void checkDeck(const std::vector<protocol::CoreMemoryCard>& deck);

protected:
    QCoro::Task<QStringList> fetchDifficulties() override;
    QCoro::Task<bool> dealGame(QString difficulty, Ticket ticket) override;
    void clearGame() override;
    QCoro::Task<QList<GameLeaderboardEntry>> fetchCachedBoard() override;
    QCoro::Task<QList<GameLeaderboardEntry>> fetchRebuiltBoard() override;
    QCoro::Task<void> resetCoreScores() override;
    QCoro::Task<MemoryGameScore> recordGame() override;
    QCoro::Task<QList<MemoryGameScore>> fetchTopScores() override;

private:
    void checkMatch();
    void cancelPause();

    FfiService& ffi_;
    QList<MemoryCard> cards_;
    std::optional<int> firstIndex_;
    std::optional<int> secondIndex_;
    int matchedPairs_ = 0;
    int totalPairs_ = 0;
    int errors_ = 0;
    QString dealtDifficulty_;
    std::optional<TimerScheduler::Id> pause_;
};

} // namespace vellumora
