/*
 * Turns a game's own scores and its network scores into two row lists and a set of difficulty
 * chips for the leaderboard sheet. All of it is rebuilt in sync(), which runs at construction, at
 * each change signal of the game and after a new filter choice, and which ends by signalling the
 * change. Refreshing and resetting run as detached coroutines that may finish after the controller
 * is gone, so the game and the snack bars, held by reference, have to outlive them.
 */
#include "ui/games/leaderboard_sheet_controller.h"

#include "providers/games/game_state_base.h"
#include "ui/elements/sheet_host.h"
#include "ui/elements/snack_bar_host.h"
#include "ui/games/leaderboard_rows_model.h"
#include "utils/detached.h"

#include <QDateTime>
#include <QLocale>
#include <QPointer>
#include <QSet>
#include <QUrl>

namespace vellumora {

namespace {

// Kept out of the controller: the reset outlives a sheet closed meanwhile, and its failure is
// still told.
QCoro::Task<void> resetGameScores(GameStateBase& game, SnackBarHost& snackBars,
                                  LeaderboardSheetController::Translate translate)
{
    // The await stands inside the try, so a failure that comes long after the start is caught as
    // well. The translate function is taken by value: the coroutine keeps its own copy when the
    // controller's is gone.
    try {
        co_await game.resetScores();
    } catch (const std::exception& e) {
        snackBars.error(translate(QStringLiteral("reset_scores_error")) + QStringLiteral(": ") +
                        QString::fromUtf8(e.what()));
    }
}

} // namespace

LeaderboardSheetController::LeaderboardSheetController(GameStateBase& game,
                                                       LeaderboardSheetSpec spec,
                                                       SnackBarHost& snackBars,
                                                       Translate translate, QObject* parent)
    : QObject(parent), game_(game), spec_(std::move(spec)), snackBars_(snackBars),
      translate_(std::move(translate)),
      mine_(new LeaderboardRowsModel(
          {"difficulty", "difficultyKey", "date", "score", "detail", "won"}, this)),
      network_(new LeaderboardRowsModel(
          {"difficulty", "difficultyKey", "player", "score", "isSelf"}, this))
{
    // The first sync() fills the lists for a sheet opened before the game's next change.
    connect(&game_, &GameStateBase::changed, this, &LeaderboardSheetController::sync);
    sync();
}

LeaderboardSheetController::~LeaderboardSheetController() = default;

void LeaderboardSheetController::show(SheetHost& sheets, GameStateBase& game, GameKind kind,
                                      SnackBarHost& snackBars, Translate translate)
{
    sheets.show(QUrl(QStringLiteral("qrc:/Vellumora/Ui/ui/games/LeaderboardSheet.qml")),
                new LeaderboardSheetController(game, LeaderboardSheetSpec::of(kind), snackBars,
                                               std::move(translate)));
}

// Unformatted, "2025-03-05T14:30:00" gives "2025-03-05", and a shorter text comes back whole.
// Formatted, it gives "Mar 5, 2025", and a text that neither ISO form can read comes back
// unchanged.
QString LeaderboardSheetController::dateText(const QString& playedAt, bool formatted)
{
    if (!formatted)
        return playedAt.size() >= 10 ? playedAt.left(10) : playedAt;
    QDateTime when = QDateTime::fromString(playedAt, Qt::ISODateWithMs);
    if (!when.isValid())
        when = QDateTime::fromString(playedAt, Qt::ISODate);
    if (!when.isValid())
        return playedAt;
    // The locale is fixed, so month names stay English whatever the system language. The date is
    // the one written in the text, with no conversion to local time.
    return QLocale(QLocale::English, QLocale::UnitedStates)
        .toString(when.date(), QStringLiteral("MMM d, yyyy"));
}

QAbstractItemModel* LeaderboardSheetController::myScores() const
{
    return mine_;
}

QAbstractItemModel* LeaderboardSheetController::networkScores() const
{
    return network_;
}

bool LeaderboardSheetController::refreshing() const
{
    return game_.isRefreshingNetwork();
}

bool LeaderboardSheetController::myScoresEmpty() const
{
    // Counts the shown rows, so a filter that matches none of the scores makes the list empty too.
    return mine_->rowCount() == 0;
}

bool LeaderboardSheetController::networkEmpty() const
{
    return network_->rowCount() == 0;
}

void LeaderboardSheetController::sync()
{
    // Gathered from both lists, so a difficulty found only in the network scores can get a chip as
    // well.
    QSet<QString> difficulties;
    QList<QVariantMap> mine;
    for (const GameScoreRow& row : game_.scoreRows()) {
        difficulties.insert(row.difficulty);
        // With the time "02:10", a count of 3 and the suffix " err.", the detail reads "02:10 - 3
        // err.". A score with no recorded outcome counts as not won.
        mine.append({{QStringLiteral("difficulty"), row.difficulty},
                     {QStringLiteral("difficultyKey"), spec_.difficultyPrefix + row.difficulty},
                     {QStringLiteral("date"), dateText(row.playedAt, spec_.formatsDate)},
                     {QStringLiteral("score"), row.formattedScore},
                     {QStringLiteral("detail"), row.formattedTime + QStringLiteral(" - ") +
                                                    QString::number(row.count) + spec_.countSuffix},
                     {QStringLiteral("won"), row.won.value_or(false)}});
    }
    QList<QVariantMap> network;
    for (const GameLeaderboardEntry& entry : game_.networkScores()) {
        difficulties.insert(entry.difficulty);
        network.append({{QStringLiteral("difficulty"), entry.difficulty},
                        {QStringLiteral("difficultyKey"), spec_.difficultyPrefix + entry.difficulty},
                        {QStringLiteral("player"), entry.playerName},
                        {QStringLiteral("score"), entry.formattedScore()},
                        {QStringLiteral("isSelf"), entry.isSelf}});
    }
    mine_->setRows(std::move(mine));
    network_->setRows(std::move(network));

    QVariantList chips;
    // With a single difficulty a filter would hide nothing, so there are no chips at all.
    if (difficulties.size() > 1) {
        // The empty name is what selectFilter() reads as "no filter".
        chips.append(QVariantMap{{QStringLiteral("name"), QString()},
                                 {QStringLiteral("labelKey"), QStringLiteral("filter_all")},
                                 {QStringLiteral("selected"), !filter_.has_value()}});
        // The order comes from the game's list, not from the unordered set. Scores in "hard" and
        // "easy" with a list of easy, medium, hard give the chips all, easy, hard.
        for (const QString& name : spec_.chipDifficulties) {
            if (!difficulties.contains(name))
                continue;
            chips.append(QVariantMap{{QStringLiteral("name"), name},
                                     {QStringLiteral("labelKey"), spec_.difficultyPrefix + name},
                                     {QStringLiteral("selected"), filter_ == name}});
        }
    }
    chips_ = std::move(chips);
    emit changed();
}

void LeaderboardSheetController::selectFilter(const QString& name)
{
    std::optional<QString> next;
    if (!name.isEmpty())
        next = name;
    if (next == filter_)
        return;
    filter_ = std::move(next);
    // Both lists take the same filter. The sync() after them is needed for the chips, whose
    // selected flags are computed from filter_.
    mine_->setFilter(filter_);
    network_->setFilter(filter_);
    sync();
}

void LeaderboardSheetController::refresh()
{
    runDetached(refreshAndTell());
}

QCoro::Task<void> LeaderboardSheetController::refreshAndTell()
{
    // The game is reached through a local reference, since the controller may be deleted during
    // the await.
    QPointer self(this);
    GameStateBase& game = game_;
    co_await game.refreshNetworkLeaderboard();
    // The snack bars and the translation are members, so they may be used only once the controller
    // is known to be alive.
    if (!self)
        co_return;
    if (game.networkRefreshTimedOut())
        snackBars_.error(translate_(QStringLiteral("leaderboard_sync_timeout")));
}

void LeaderboardSheetController::resetConfirmed()
{
    runDetached(resetGameScores(game_, snackBars_, translate_));
}

} // namespace vellumora
