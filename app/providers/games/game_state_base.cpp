#include "providers/games/game_state_base.h"

#include "services/bridge/ffi_service_policy.h"
#include "src/native/api/core_gamification.h"
#include "utils/async/detached.h"
#include "utils/async/scheduled_wait.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QPointer>

#include <memory>

namespace vellumora {

namespace {

GameStateBase::ElapsedClock steadyGameClock()
{
    auto timer = std::make_shared<QElapsedTimer>();
    timer->start();
    return [timer] { return timer->elapsed(); };
}

} // namespace

GameStateBase::GameStateBase(QString logName, Deps deps, QObject* parent)
    : QObject(parent), logName_(std::move(logName)), deps_(std::move(deps))
{
    if (!deps_.clock)
        deps_.clock = steadyGameClock();
    if (!deps_.openLeaderboardStream)
        deps_.openLeaderboardStream = [] { return native::subscribeLeaderboardChanges(); };
}

GameStateBase::~GameStateBase()
{
    dispose();
}

qint64 GameStateBase::now() const
{
    return deps_.clock();
}

void GameStateBase::log(const QString& message, std::exception_ptr failure) const
{
    QString line = logName_ + QStringLiteral(": ") + message;
    if (failure)
        line += ffi_policy::errorText(failure);
    qDebug().noquote() << line;
}

// --- Difficulties and the phase frame ---

QCoro::Task<void> GameStateBase::loadDifficulties()
{
    QPointer self(this);
    ++loads_;
    error_.reset();
    notify();
    std::exception_ptr failure;
    try {
        QCoro::Task<QStringList> fetching = fetchDifficulties();
        QStringList names = co_await std::move(fetching);
        if (!self)
            co_return;
        readPreferences();
        difficulties_ = std::move(names);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        error_ = ffi_policy::errorText(failure);
        log(QStringLiteral("loadDifficulties error: "), failure);
    }
    --loads_;
    notify();
}

void GameStateBase::selectDifficulty(const QString& name)
{
    selectedDifficulty_ = name;
    notify();
}

QCoro::Task<void> GameStateBase::startGame()
{
    if (!selectedDifficulty_)
        co_return;
    QPointer self(this);
    const Ticket ticket = ++game_;
    ++loads_;
    error_.reset();
    notify();
    bool dealt = false;
    std::exception_ptr failure;
    try {
        QCoro::Task<bool> dealing = dealGame(*selectedDifficulty_, ticket);
        dealt = co_await std::move(dealing);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        log(QStringLiteral("startGame error: "), failure);
        // A game abandoned meanwhile shows no error of its deal.
        if (isCurrent(ticket))
            error_ = ffi_policy::errorText(failure);
    } else if (dealt && isCurrent(ticket)) {
        clearLastScore();
        stage_ = Stage::Playing;
        startClock();
    }
    --loads_;
    notify();
}

QCoro::Task<void> GameStateBase::playAgain()
{
    stopClock();
    ++game_;
    clearForSetup();
    notify();
    co_await startGame();
}

void GameStateBase::resetToSetup()
{
    stopClock();
    ++game_;
    clearForSetup();
    notify();
}

void GameStateBase::clearForSetup()
{
    stage_ = Stage::Setup;
    clearGame();
    elapsedSeconds_ = 0;
    clearLastScore();
    error_.reset();
    rank_.reset();
    isNewBest_ = false;
}

void GameStateBase::enterComplete()
{
    stopClock();
    stage_ = Stage::Complete;
    notify();
}

void GameStateBase::setRank(std::optional<int> rank, bool isNewBest)
{
    rank_ = rank;
    isNewBest_ = isNewBest;
}

// --- The clock ---

void GameStateBase::startClock()
{
    if (tick_)
        timers().cancel(*tick_);
    tick_.reset();
    startedAt_ = now();
    elapsedSeconds_ = 0;
    scheduleTick();
}

void GameStateBase::stopClock()
{
    if (tick_)
        timers().cancel(*tick_);
    tick_.reset();
    if (startedAt_)
        elapsedSeconds_ = static_cast<double>(now() - *startedAt_) / 1000.0;
    startedAt_.reset();
}

void GameStateBase::scheduleTick()
{
    tick_ = timers().start(std::chrono::milliseconds(kTickMs), [this] {
        tick_.reset();
        if (!startedAt_)
            return;
        elapsedSeconds_ = static_cast<double>(now() - *startedAt_) / 1000.0;
        emit elapsedChanged();
        scheduleTick();
    });
}

// --- The network leaderboard ---

void GameStateBase::applyNetworkScores(Ticket load, QList<GameLeaderboardEntry> rows)
{
    if (load != networkLoad_)
        return;
    // A push or a rebuild mostly brings the board already shown: the same rows are no new
    // list, and the sheet keeps its rows (ten thousand of them, built again for nothing).
    if (rows != networkScores_) {
        networkScores_ = std::move(rows);
        ++networkScoresRevision_;
    }
    notify();
}

QCoro::Task<void> GameStateBase::loadCachedScores()
{
    QPointer self(this);
    const Ticket load = ++networkLoad_;
    try {
        QCoro::Task<QList<GameLeaderboardEntry>> loading = fetchCachedBoard();
        QList<GameLeaderboardEntry> rows = co_await std::move(loading);
        if (!self)
            co_return;
        applyNetworkScores(load, std::move(rows));
    } catch (...) {
        if (self)
            log(QStringLiteral("loadCachedScores error: "), std::current_exception());
    }
}

QCoro::Task<void> GameStateBase::loadNetworkLeaderboard()
{
    QPointer self(this);
    co_await loadCachedScores();
    if (!self)
        co_return;
    syncPeersInBackground();
}

void GameStateBase::syncPeersInBackground()
{
    if (syncingPeers_ || refreshingNetwork_)
        return;
    syncingPeers_ = true;
    runDetached(runBackgroundSync());
}

QCoro::Task<void> GameStateBase::runBackgroundSync()
{
    QPointer self(this);
    const Ticket load = ++networkLoad_;
    std::optional<QList<GameLeaderboardEntry>> rows;
    std::exception_ptr failure;
    try {
        QCoro::Task<QList<GameLeaderboardEntry>> rebuilding = fetchRebuiltBoard();
        rows = co_await std::move(rebuilding);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    syncingPeers_ = false;
    if (failure) {
        log(QStringLiteral("background sync error: "), failure);
        co_return;
    }
    applyNetworkScores(load, std::move(*rows));
}

QCoro::Task<void> GameStateBase::refreshNetworkLeaderboard()
{
    if (refreshingNetwork_)
        co_return;
    QPointer self(this);
    refreshingNetwork_ = true;
    networkRefreshTimedOut_ = false;
    notify();
    const qint64 start = now();
    co_await waitOn(timers(), std::chrono::milliseconds(kRefreshDelayMs));
    if (!self)
        co_return;
    const Ticket load = ++networkLoad_;
    try {
        QCoro::Task<QList<GameLeaderboardEntry>> rebuilding = fetchRebuiltBoard();
        std::optional<QList<GameLeaderboardEntry>> rows = co_await withinTime(
            timers(), std::chrono::milliseconds(kRefreshTimeoutMs), std::move(rebuilding));
        if (!self)
            co_return;
        if (rows) {
            applyNetworkScores(load, std::move(*rows));
        } else {
            networkRefreshTimedOut_ = true;
            log(QStringLiteral("refreshNetworkLeaderboard timed out, reloading cache"));
            co_await loadCachedScores();
            if (!self)
                co_return;
        }
    } catch (...) {
        if (self)
            log(QStringLiteral("refreshNetworkLeaderboard error: "), std::current_exception());
    }
    if (!self)
        co_return;
    const qint64 spent = now() - start;
    if (spent < kRefreshMinimumMs) {
        co_await waitOn(timers(), std::chrono::milliseconds(kRefreshMinimumMs - spent));
        if (!self)
            co_return;
    }
    refreshingNetwork_ = false;
    notify();
}

QCoro::Task<void> GameStateBase::resetScores()
{
    QPointer self(this);
    std::exception_ptr failure;
    try {
        co_await resetCoreScores();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        if (self)
            log(QStringLiteral("resetScores error: "), failure);
        std::rethrow_exception(failure);
    }
    if (!self)
        co_return;
    // Loads that started before the reset must not bring the old rows back.
    startTopScoresLoad();
    clearTopScores();
    ++networkLoad_;
    networkScores_.clear();
    ++networkScoresRevision_;
    notify();
    co_await loadCachedScores();
}

// --- Pushes from the core ---

void GameStateBase::subscribeToLeaderboardPush()
{
    if (leaderboardStream_)
        return;
    openStream();
}

void GameStateBase::openStream()
{
    try {
        leaderboardStream_ = deps_.openLeaderboardStream();
        QPointer<GameStateBase> alive(this);
        leaderboardStream_->listen(
            [alive](const protocol::CoreLeaderboardChangedEvent&) {
                if (alive)
                    runDetached(alive->loadCachedScores());
            },
            [alive](std::exception_ptr error) {
                if (!alive || alive->streamRetry_)
                    return;
                alive->log(QStringLiteral("leaderboard stream error: "), error);
                // Listening goes on: a new stream replaces the failed one, off its callback.
                alive->streamRetry_ =
                    alive->timers().start(std::chrono::milliseconds(kStreamRetryMs), [alive] {
                        if (!alive)
                            return;
                        alive->streamRetry_.reset();
                        alive->leaderboardStream_.reset();
                        alive->openStream();
                    });
            });
    } catch (...) {
        leaderboardStream_.reset();
        log(QStringLiteral("leaderboard stream error: "), std::current_exception());
    }
}

void GameStateBase::dispose()
{
    stopClock();
    if (streamRetry_)
        timers().cancel(*streamRetry_);
    streamRetry_.reset();
    if (leaderboardStream_)
        leaderboardStream_->cancel();
    leaderboardStream_.reset();
}

} // namespace vellumora
