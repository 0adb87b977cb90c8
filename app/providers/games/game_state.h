#pragma once

#include "providers/games/game_state_base.h"

#include <QList>
#include <QPointer>

#include <exception>
#include <optional>

namespace vellumora {

struct GameRank
{
    // 1-based; none without a new score or without top scores.
    std::optional<int> rank;
    bool isNewBest = false;
};

// The rank of `last` among `top` (best first). A score found by its id takes that entry's place;
// otherwise it ranks after the leading entries that score strictly more than it, the walk stopping
// at the first entry that does not (or that cannot be compared).
template <class Score>
GameRank computeGameRank(const std::optional<Score>& last, const QList<Score>& top)
{
    if (!last || top.isEmpty())
        return {};
    if (last->id) {
        for (qsizetype i = 0; i < top.size(); ++i) {
            if (top[i].id == last->id) {
                const int rank = static_cast<int>(i) + 1;
                return {rank, rank == 1};
            }
        }
    }
    int above = 0;
    for (const Score& entry : top) {
        if (!(entry.score > last->score))
            break;
        ++above;
    }
    return {above + 1, above == 0};
}

// The part of a game's state that knows its score record: the score of the game just finished,
// the local top scores, and finishing a game (record, reload the top scores, rank). A game
// supplies recordGame() and fetchTopScores(); a `Score` has `id`, `score`, `newAchievements` and a
// gameScoreRow() overload.
template <class Score> class GameState : public GameStateBase
{
public:
    using GameStateBase::GameStateBase;

    const std::optional<Score>& lastScore() const { return lastScore_; }
    const QList<Score>& topScores() const { return topScores_; }

    QList<GameScoreRow> scoreRows() const override
    {
        QList<GameScoreRow> rows;
        rows.reserve(topScores_.size());
        for (const Score& score : topScores_)
            rows.append(gameScoreRow(score));
        return rows;
    }
    QStringList lastAchievements() const override
    {
        return lastScore_ ? lastScore_->newAchievements : QStringList();
    }
    bool hasLastScore() const override { return lastScore_.has_value(); }

    QCoro::Task<void> loadTopScores() override
    {
        QPointer<GameState> self(this);
        const Ticket load = startTopScoresLoad();
        try {
            QCoro::Task<QList<Score>> loading = fetchTopScores();
            QList<Score> scores = co_await std::move(loading);
            if (!self)
                co_return;
            if (isNewestTopScoresLoad(load)) {
                topScores_ = std::move(scores);
                topScoresReplaced();
                notify();
            }
        } catch (...) {
            if (self)
                log(QStringLiteral("loadTopScores error: "), std::current_exception());
        }
    }

protected:
    // Sends the finished game to the core; the score it answers, with its new achievements.
    virtual QCoro::Task<Score> recordGame() = 0;
    // The core's top scores, converted without achievements.
    virtual QCoro::Task<QList<Score>> fetchTopScores() = 0;

    void clearLastScore() override { lastScore_.reset(); }
    void clearTopScores() override
    {
        topScores_.clear();
        topScoresReplaced();
    }

    // Called by the game's own rule when a game ends: the clock stops and the phase becomes
    // complete at once; the score, the top scores and the rank follow as the core answers, and
    // only while this is still the current game (play again or a return to setup meanwhile keep
    // the new game clean; the core has recorded the result all the same).
    QCoro::Task<void> finishGame()
    {
        QPointer<GameState> self(this);
        const Ticket ticket = currentGame();
        enterComplete();
        try {
            QCoro::Task<Score> recording = recordGame();
            Score score = co_await std::move(recording);
            if (!self || !isCurrent(ticket))
                co_return;
            lastScore_ = std::move(score);
            notify();
            co_await loadTopScores();
            if (!self || !isCurrent(ticket))
                co_return;
            const GameRank ranked = computeGameRank(lastScore_, topScores_);
            setRank(ranked.rank, ranked.isNewBest && !lastGameLost());
            notify();
        } catch (...) {
            if (self)
                log(QStringLiteral("finishGame error: "), std::current_exception());
        }
    }

private:
    std::optional<Score> lastScore_;
    QList<Score> topScores_;
};

} // namespace vellumora
