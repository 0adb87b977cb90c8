#pragma once

#include "models/games/game_leaderboard_entry.h"
#include "platform/timer_scheduler.h"
#include "protocol/records/gamification_records.h"
#include "src/native/core_stream.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>

namespace vellumora {

// What the three mini-games' state objects share: the difficulty list and choice, the phase
// frame with its loading flag and error, the game clock, the rank of a new score, the network
// leaderboard (cached load, background rebuild, manual refresh, reload on the core's pushes), the
// reset of the scores and disposal. Each game adds its play, its core calls and its score record
// (GameState<Score>, then the game's class). One object per game lives for the whole run; it
// never points at a view.
//
// Every game carries a ticket: starting, abandoning or replaying a game makes a new one, and an
// answer of the core that arrives for an older game (a deal, a finish) is not applied to the new
// one. Of the loads of one list, only the newest started applies its answer.
class GameStateBase : public QObject
{
    Q_OBJECT

public:
    // Milliseconds on a steady clock: the game clock and the refresh's minimum busy time read it.
    using ElapsedClock = std::function<qint64()>;
    using LeaderboardStream = native::CoreStream<protocol::CoreLeaderboardChangedEvent>;

    // The phases all games share; a game may split one further (memory's pair check).
    enum class Stage { Setup, Playing, Complete };

    struct Deps
    {
        TimerScheduler& timers;
        // Empty: a steady clock started with the object.
        ElapsedClock clock = {};
        // Empty: the core's leaderboard-change stream.
        std::function<LeaderboardStream()> openLeaderboardStream = {};
    };

    static constexpr int kTickMs = 1000;
    static constexpr int kRefreshDelayMs = 50;
    static constexpr int kRefreshTimeoutMs = 15000;
    static constexpr int kRefreshMinimumMs = 800;
    // A stream that failed is opened again after this pause.
    static constexpr int kStreamRetryMs = 1000;

    // `logName` opens every log line ("HangmanProvider").
    GameStateBase(QString logName, Deps deps, QObject* parent = nullptr);
    ~GameStateBase() override;

    const QStringList& difficulties() const { return difficulties_; }
    const std::optional<QString>& selectedDifficulty() const { return selectedDifficulty_; }
    bool isLoading() const { return loads_ > 0; }
    const std::optional<QString>& error() const { return error_; }
    Stage stage() const { return stage_; }
    // Seconds played in the current game, millisecond precision; refreshed by the clock's tick.
    double elapsedSeconds() const { return elapsedSeconds_; }
    QString formattedTime() const { return gameClockText(elapsedSeconds_); }
    const QList<GameLeaderboardEntry>& networkScores() const { return networkScores_; }
    bool isRefreshingNetwork() const { return refreshingNetwork_; }
    bool networkRefreshTimedOut() const { return networkRefreshTimedOut_; }
    const std::optional<int>& rank() const { return rank_; }
    bool isNewBest() const { return isNewBest_; }
    bool isSyncingPeers() const { return syncingPeers_; }
    bool hasLeaderboardSubscription() const { return leaderboardStream_.has_value(); }
    // Grow each time the top scores, or the network scores, are replaced (the network scores by
    // different rows): what the leaderboard sheet rebuilds its lists on (most notifications
    // change neither).
    std::uint64_t topScoresRevision() const { return topScoresRevision_; }
    std::uint64_t networkScoresRevision() const { return networkScoresRevision_; }

    // The local top scores as the leaderboard sheet lists them, in the core's order.
    virtual QList<GameScoreRow> scoreRows() const = 0;
    // The new achievements of the game just finished (empty before its score arrives).
    virtual QStringList lastAchievements() const = 0;
    virtual bool hasLastScore() const = 0;

    QCoro::Task<void> loadDifficulties();
    // Any name is taken, also one the core does not offer.
    void selectDifficulty(const QString& name);
    // Deals a game of the selected difficulty; nothing without one.
    QCoro::Task<void> startGame();
    QCoro::Task<void> playAgain();
    // Abandons the game (never recorded) and returns to setup.
    void resetToSetup();
    virtual QCoro::Task<void> loadTopScores() = 0;
    // The board the core holds, then a rebuild in the background.
    QCoro::Task<void> loadNetworkLeaderboard();
    // Never fails: a time-out reloads the cached board and sets networkRefreshTimedOut.
    QCoro::Task<void> refreshNetworkLeaderboard();
    // Forgets the local scores in the core, then empties both lists and reloads the cached board.
    // A failure of the core is logged and rethrown, and both lists stay as they were.
    QCoro::Task<void> resetScores();
    // Opens this object's one subscription to the core's leaderboard changes; each change
    // reloads the cached board without a spinner.
    void subscribeToLeaderboardPush();
    // Stops the clock and ends the subscription; the destructor does it too.
    void dispose();

signals:
    void changed();
    // The clock ticked: only elapsedSeconds changed.
    void elapsedChanged();

protected:
    using Ticket = std::uint64_t;

    // --- What each game supplies ---
    virtual QCoro::Task<QStringList> fetchDifficulties() = 0;
    // Reads the game's own preferences after the difficulties came; may throw.
    virtual void readPreferences() {}
    // Asks the core for a game of `difficulty` and, when `ticket` is still the current game's,
    // sets the game's own fields from it and answers true; false for a deal that came too late.
    // Throws the core's failure or a refused deal.
    virtual QCoro::Task<bool> dealGame(QString difficulty, Ticket ticket) = 0;
    // Clears the game's own fields (counters to 0) for a return to setup.
    virtual void clearGame() = 0;
    virtual void clearLastScore() = 0;
    virtual QCoro::Task<QList<GameLeaderboardEntry>> fetchCachedBoard() = 0;
    virtual QCoro::Task<QList<GameLeaderboardEntry>> fetchRebuiltBoard() = 0;
    // Rethrows the core's failure.
    virtual QCoro::Task<void> resetCoreScores() = 0;
    virtual void clearTopScores() = 0;
    // A game that ended lost (hangman) takes its place among the scores but is never a record.
    virtual bool lastGameLost() const { return false; }

    // --- Steps for the games ---
    Ticket currentGame() const { return game_; }
    bool isCurrent(Ticket ticket) const { return ticket == game_; }
    // Stops the clock and enters Complete (notifies): the first step of finishing a game.
    void enterComplete();
    void setStage(Stage stage) { stage_ = stage; }
    void setRank(std::optional<int> rank, bool isNewBest);
    // A new load of the top scores: its answer applies only while it is the newest.
    Ticket startTopScoresLoad() { return ++topScoresLoad_; }
    bool isNewestTopScoresLoad(Ticket ticket) const { return ticket == topScoresLoad_; }
    void topScoresReplaced() { ++topScoresRevision_; }
    void notify() { emit changed(); }
    // "<logName>: " + message, then the failure's text when given.
    void log(const QString& message, std::exception_ptr failure = nullptr) const;
    TimerScheduler& timers() const { return deps_.timers; }
    qint64 now() const;

private:
    void clearForSetup();
    void startClock();
    void stopClock();
    void scheduleTick();
    QCoro::Task<void> loadCachedScores();
    void syncPeersInBackground();
    QCoro::Task<void> runBackgroundSync();
    void applyNetworkScores(Ticket load, QList<GameLeaderboardEntry> rows);
    void openStream();

    QString logName_;
    Deps deps_;
    qint64 clockOrigin_ = 0;

    QStringList difficulties_;
    std::optional<QString> selectedDifficulty_;
    int loads_ = 0;
    std::optional<QString> error_;
    Stage stage_ = Stage::Setup;
    double elapsedSeconds_ = 0;
    std::optional<qint64> startedAt_;
    std::optional<TimerScheduler::Id> tick_;
    QList<GameLeaderboardEntry> networkScores_;
    bool refreshingNetwork_ = false;
    bool networkRefreshTimedOut_ = false;
    std::optional<int> rank_;
    bool isNewBest_ = false;
    bool syncingPeers_ = false;
    std::optional<LeaderboardStream> leaderboardStream_;
    std::optional<TimerScheduler::Id> streamRetry_;

    std::uint64_t topScoresRevision_ = 0;
    std::uint64_t networkScoresRevision_ = 0;
    Ticket game_ = 0;
    Ticket networkLoad_ = 0;
    Ticket topScoresLoad_ = 0;
};

} // namespace vellumora
