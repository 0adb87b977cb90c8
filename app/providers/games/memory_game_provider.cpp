/*
 * Plays a pair-matching game on a deck dealt by the core. flipCard() remembers the first and
 * second card turned and starts a timer, whose callback runs checkMatch() to keep the pair or turn
 * both back; the last pair starts the finish. The running timer is itself the state "two cards are
 * being compared": while pause_ is set, phase() reports matchCheck and flipCard() refuses.
 * Positions refer to the current deck, so the timer must be cancelled before cards_ is replaced or
 * cleared.
 */
#include "providers/games/memory_game_provider.h"

#include "providers/games/game_core_rows.h"
#include "services/app_exception.h"
#include "services/bridge/ffi_service.h"
#include "utils/async/detached.h"

#include <QHash>
#include <QPointer>

#include <chrono>

namespace vellumora {

MemoryGameProvider::MemoryGameProvider(FfiService& ffi, Deps deps, QObject* parent)
    : GameState(QStringLiteral("MemoryGameProvider"), std::move(deps), parent), ffi_(ffi)
{
}

MemoryGameProvider::~MemoryGameProvider()
{
    // The timer's callback holds a bare pointer to this object, so it must not outlive it.
    cancelPause();
}

MemoryPhase MemoryGameProvider::phase() const
{
    switch (stage()) {
    case Stage::Setup:
        break;
    case Stage::Playing:
        // The base class knows no pair check; it is derived from pause_, so the two cannot
        // disagree.
        return pause_ ? MemoryPhase::matchCheck : MemoryPhase::playing;
    case Stage::Complete:
        return MemoryPhase::complete;
    }
    return MemoryPhase::setup;
}

QCoro::Task<QStringList> MemoryGameProvider::fetchDifficulties()
{
    return ffi_.getMemoryDifficulties();
}

void MemoryGameProvider::checkDeck(const std::vector<protocol::CoreMemoryCard>& deck)
{
    if (deck.empty())
        throw AppException(QStringLiteral("The deck dealt holds no card"));
    // The count per pair below would refuse an odd deck too; testing it first gives the plainer
    // message.
    if (deck.size() % 2 != 0)
        throw AppException(QStringLiteral("The deck dealt holds an odd number of cards"));
    // An even deck can still be wrong: pair ids 1, 1, 1, 2 make four cards, but pair 1 is on three
    // and pair 2 on one. The hash has no fixed order, so either may be the one named.
    QHash<int, int> perPair;
    for (const auto& card : deck)
        ++perPair[card.pairId];
    for (auto it = perPair.cbegin(); it != perPair.cend(); ++it) {
        if (it.value() != 2)
            throw AppException(QStringLiteral("Pair %1 of the deck dealt is on %2 cards")
                                   .arg(it.key())
                                   .arg(it.value()));
    }
}

QCoro::Task<bool> MemoryGameProvider::dealGame(QString difficulty, Ticket ticket)
{
    // Turns null if the object is destroyed during the await; tested before any member is used.
    QPointer<MemoryGameProvider> self(this);
    QCoro::Task<std::vector<protocol::CoreMemoryCard>> dealing = ffi_.setupMemoryGame(difficulty);
    const std::vector<protocol::CoreMemoryCard> deck = co_await std::move(dealing);
    if (!self)
        co_return false;
    checkDeck(deck);
    if (!isCurrent(ticket))
        co_return false;
    // Reached only by a playable deck for the current game. A pause left running would compare
    // positions of the old deck in the new one.
    cancelPause();
    cards_.clear();
    cards_.reserve(static_cast<qsizetype>(deck.size()));
    for (const auto& record : deck)
        cards_.append({record.pairId, QString::fromStdString(record.coverUrl),
                       QString::fromStdString(record.extraText), false, false});
    // checkDeck() has proved two cards to each pair, so 16 cards give 8 pairs and checkMatch() can
    // reach that total.
    totalPairs_ = static_cast<int>(cards_.size() / 2);
    matchedPairs_ = 0;
    errors_ = 0;
    firstIndex_.reset();
    secondIndex_.reset();
    dealtDifficulty_ = difficulty;
    co_return true;
}

void MemoryGameProvider::clearGame()
{
    cancelPause();
    cards_.clear();
    firstIndex_.reset();
    secondIndex_.reset();
    matchedPairs_ = 0;
    totalPairs_ = 0;
    errors_ = 0;
}

void MemoryGameProvider::cancelPause()
{
    // Does nothing without a pause, so it can be called at any time. The id is dropped as well,
    // because phase() takes a set pause_ for a running check.
    if (pause_) {
        timers().cancel(*pause_);
        pause_.reset();
    }
}

void MemoryGameProvider::flipCard(int position)
{
    // Turns during the pause are ignored, so no more than two unmatched cards are face up.
    if (phase() != MemoryPhase::playing)
        return;
    if (position < 0 || position >= cards_.size())
        return;
    MemoryCard& card = cards_[position];
    // Also keeps a card from being its own partner: turned twice, it would otherwise equal its own
    // pair id and count as found.
    if (card.matched || card.flipped)
        return;
    card.flipped = true;
    if (!firstIndex_) {
        firstIndex_ = position;
        notify();
        return;
    }
    secondIndex_ = position;
    // The pause is this game's: clearGame() cancels it, so it never compares another deal.
    pause_ = timers().start(std::chrono::milliseconds(kMatchPauseMs), [this] {
        // Cleared before the check, so that listeners notified by checkMatch() already see the
        // playing phase and the next turn is accepted.
        pause_.reset();
        checkMatch();
    });
    notify();
}

void MemoryGameProvider::checkMatch()
{
    if (!firstIndex_ || !secondIndex_ || stage() != Stage::Playing)
        return;
    MemoryCard& first = cards_[*firstIndex_];
    MemoryCard& second = cards_[*secondIndex_];
    // The references above are already taken, so the positions can be emptied here, for both
    // outcomes, and the next card turned counts as a first one.
    firstIndex_.reset();
    secondIndex_.reset();
    if (first.pairId == second.pairId) {
        first.matched = true;
        second.matched = true;
        ++matchedPairs_;
        // With 8 pairs, the eighth match ends the game. The notification then comes from
        // enterComplete() rather than from here.
        if (matchedPairs_ >= totalPairs_) {
            runDetached(finishGame());
            return;
        }
    } else {
        // A miss counts as one error, not one per card. Found cards keep flipped set, so they stay
        // up.
        first.flipped = false;
        second.flipped = false;
        ++errors_;
    }
    notify();
}

QCoro::Task<MemoryGameScore> MemoryGameProvider::recordGame()
{
    // The difficulty is the one the deck was dealt for, since the selection may have changed
    // meanwhile.
    QCoro::Task<protocol::CoreMemoryScore> recording =
        ffi_.finishMemoryGame(dealtDifficulty_, errors_, totalPairs_, elapsedSeconds());
    const protocol::CoreMemoryScore record = co_await std::move(recording);
    co_return MemoryGameScore::fromCore(record, true);
}

QCoro::Task<QList<MemoryGameScore>> MemoryGameProvider::fetchTopScores()
{
    QCoro::Task<std::vector<protocol::CoreMemoryScore>> loading = ffi_.getMemoryTopScores();
    const std::vector<protocol::CoreMemoryScore> records = co_await std::move(loading);
    co_return gameTopScores<MemoryGameScore>(records);
}

QCoro::Task<QList<GameLeaderboardEntry>> MemoryGameProvider::fetchCachedBoard()
{
    // Takes the board as the core holds it, then awaits the conversion of the rows, which are
    // moved and not needed here again.
    QCoro::Task<std::vector<protocol::CoreMemoryLeaderboardEntry>> loading =
        ffi_.getMemoryLeaderboard();
    std::vector<protocol::CoreMemoryLeaderboardEntry> records = co_await std::move(loading);
    QCoro::Task<QList<GameLeaderboardEntry>> converting = gameBoardConverted(std::move(records));
    co_return co_await std::move(converting);
}

QCoro::Task<QList<GameLeaderboardEntry>> MemoryGameProvider::fetchRebuiltBoard()
{
    // Differs from the cached load only in the call, which makes the core rebuild the board.
    QCoro::Task<std::vector<protocol::CoreMemoryLeaderboardEntry>> rebuilding =
        ffi_.refreshMemoryLeaderboard();
    std::vector<protocol::CoreMemoryLeaderboardEntry> records = co_await std::move(rebuilding);
    QCoro::Task<QList<GameLeaderboardEntry>> converting = gameBoardConverted(std::move(records));
    co_return co_await std::move(converting);
}

QCoro::Task<void> MemoryGameProvider::resetCoreScores()
{
    // Passes on the core's task, so a failure surfaces at the caller's await.
    return ffi_.resetMemoryScoresOrThrow();
}

} // namespace vellumora
