#pragma once

// The hangman state over the real core of this build (through the bridge, a fresh library per
// test), with timers and a game clock that the test moves. The facade passes every call to the
// core and records what the state sent; a test may script a deal, slow the finish down, script
// the rebuilds of the network board or make the reset fail.

#include "app/services/bridge/ffi_service_fixture.h"
#include "app/support/fake_timers.h"
#include "app/support/wait_until.h"

#include "providers/games/hangman_provider.h"
#include "services/preference_store.h"
#include "src/native/api/core_gamification.h"
#include "utils/async/scheduled_wait.h"

#include <QTemporaryDir>

#include <deque>
#include <memory>
#include <stdexcept>

namespace vellumora::testing {

class ScriptedHangmanFacade : public FfiService
{
public:
    struct Finish
    {
        std::int64_t wordId;
        QString difficulty;
        int errors;
        int hints;
        bool won;
        double seconds;
    };
    // A rebuild of the network board answered after `delayMs` on the fake clock (never: < 0).
    struct Rebuild
    {
        int delayMs;
        std::vector<protocol::CoreHangmanLeaderboardEntry> rows;
    };

    explicit ScriptedHangmanFacade(FakeTimers& timers) : timers_(timers) {}

    QList<QList<std::int64_t>> dealsAsked;
    QList<Finish> finishes;
    std::optional<protocol::CoreHangmanSetup> nextDeal;
    int finishDelayMs = 0;
    std::deque<Rebuild> rebuilds;
    bool failReset = false;
    // Answered instead of the core's lists when set.
    std::optional<std::vector<protocol::CoreHangmanScore>> topScores;
    std::optional<std::vector<protocol::CoreHangmanLeaderboardEntry>> cachedBoard;

    QCoro::Task<protocol::CoreHangmanSetup> setupHangman(QString difficulty,
                                                         QList<std::int64_t> played) override
    {
        dealsAsked.append(played);
        if (nextDeal) {
            protocol::CoreHangmanSetup deal = *nextDeal;
            nextDeal.reset();
            co_return deal;
        }
        co_return co_await FfiService::setupHangman(difficulty, played);
    }
    QCoro::Task<protocol::CoreHangmanScore> finishHangman(std::int64_t wordId, QString difficulty,
                                                          int errors, int hints, bool won,
                                                          double seconds) override
    {
        finishes.append({wordId, difficulty, errors, hints, won, seconds});
        if (finishDelayMs > 0)
            co_await waitOn(timers_, std::chrono::milliseconds(finishDelayMs));
        co_return co_await FfiService::finishHangman(wordId, difficulty, errors, hints, won,
                                                     seconds);
    }
    QCoro::Task<std::vector<protocol::CoreHangmanLeaderboardEntry>>
    refreshHangmanLeaderboard() override
    {
        if (rebuilds.empty())
            co_return co_await FfiService::refreshHangmanLeaderboard();
        Rebuild next = rebuilds.front();
        rebuilds.pop_front();
        // "Never" is an hour: no test moves its clock that far.
        co_await waitOn(timers_,
                        std::chrono::milliseconds(next.delayMs < 0 ? 3600000 : next.delayMs));
        co_return next.rows;
    }
    QCoro::Task<std::vector<protocol::CoreHangmanScore>> getHangmanTopScores() override
    {
        // Copied first: g++ 12 moves a member named in a co_return.
        if (topScores) {
            std::vector<protocol::CoreHangmanScore> scripted = *topScores;
            co_return scripted;
        }
        co_return co_await FfiService::getHangmanTopScores();
    }
    QCoro::Task<std::vector<protocol::CoreHangmanLeaderboardEntry>> getHangmanLeaderboard() override
    {
        if (cachedBoard) {
            std::vector<protocol::CoreHangmanLeaderboardEntry> scripted = *cachedBoard;
            co_return scripted;
        }
        co_return co_await FfiService::getHangmanLeaderboard();
    }
    QCoro::Task<void> resetHangmanScoresOrThrow() override
    {
        if (failReset)
            throw std::runtime_error("database is locked");
        co_await FfiService::resetHangmanScoresOrThrow();
    }

private:
    FakeTimers& timers_;
};

inline protocol::CoreHangmanScore topScore(double score, const char* difficulty,
                                           const char* playedAt = "2025-03-05T14:02:11Z")
{
    return {std::nullopt, difficulty, 61.2, 2, 0, true, score, playedAt, {}};
}

inline protocol::CoreHangmanLeaderboardEntry boardRow(const char* player, double score,
                                                      const char* difficulty, bool self = false)
{
    return {1, player, score, difficulty, "", self};
}

class HangmanStateTest : public FfiCoreTest
{
protected:
    void SetUp() override
    {
        FfiCoreTest::SetUp();
        ASSERT_TRUE(prefsDir_.isValid());
        prefs = std::make_unique<PreferenceStore>(prefsDir_.filePath("prefs.json"));
        facade = std::make_unique<ScriptedHangmanFacade>(timers);
        provider = std::make_unique<HangmanProvider>(
            *facade, *prefs,
            GameStateBase::Deps{timers, [this] { return timers.now(); },
                                [this] {
                                    ++streamsOpened;
                                    return native::subscribeLeaderboardChanges();
                                }});
    }
    void TearDown() override
    {
        provider.reset();
        FfiCoreTest::TearDown();
    }

    // Ten books with usable titles (every difficulty is offered), each with a cover unless not.
    void addLibrary(bool covers = true)
    {
        const char* titles[] = {"Dune",    "Emma",        "Ulysses", "Beloved",   "Solaris",
                                "Orlando", "Middlemarch", "Kindred", "Ficciones", "Austerlitz"};
        int n = 0;
        for (const char* title : titles) {
            protocol::CoreBook book;
            book.title = title;
            book.author = std::string("Author ") + title;
            if (covers)
                book.coverUrl = "https://covers.test/" + std::to_string(n);
            ++n;
            awaitTask(ffi.createBook(book));
        }
    }

    // Loads the difficulties and deals a game of `difficulty`.
    void startGame(const char* difficulty)
    {
        awaitTask(provider->loadDifficulties());
        provider->selectDifficulty(difficulty);
        awaitTask(provider->startGame());
        ASSERT_EQ(provider->phase(), HangmanPhase::playing)
            << provider->error().value_or("").toStdString();
    }

    // The distinct keys of the word's letter positions, and keys that occur nowhere in it.
    QStringList keysInWord() const
    {
        QStringList keys;
        for (const HangmanChar& c : provider->chars())
            if (c.isLetter && !keys.contains(c.normalized))
                keys << c.normalized;
        return keys;
    }
    QStringList keysNotInWord() const
    {
        const QStringList in = keysInWord();
        QStringList out;
        for (const QChar c : QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456789"))
            if (!in.contains(QString(c)))
                out << QString(c);
        return out;
    }
    // Plays the game to its end and waits for the score, the top scores and the rank.
    void win()
    {
        for (const QString& key : keysInWord())
            provider->guessChar(key);
    }
    void lose()
    {
        const QStringList wrong = keysNotInWord();
        for (int i = 0; i < provider->maxErrors(); ++i)
            provider->guessChar(wrong[i]);
    }
    // A manual refresh answered by the core (which rebuilds the board from this library's rows).
    void refreshFromTheCore()
    {
        QCoro::Task<void> refreshing = provider->refreshNetworkLeaderboard();
        timers.advance(GameStateBase::kRefreshDelayMs);
        waitUntil([this] { return !provider->networkScores().isEmpty(); });
        timers.advance(GameStateBase::kRefreshMinimumMs);
        awaitTask(std::move(refreshing));
    }
    void waitForRank()
    {
        waitUntil([this] { return provider->rank().has_value(); });
    }

    FakeTimers timers;
    std::unique_ptr<PreferenceStore> prefs;
    std::unique_ptr<ScriptedHangmanFacade> facade;
    std::unique_ptr<HangmanProvider> provider;
    int streamsOpened = 0;

private:
    QTemporaryDir prefsDir_;
};

} // namespace vellumora::testing
