/*
 * Feeds the leaderboard sheet from a game state: it turns scores and network entries into rows for
 * two list models and derives the difficulty chips from both. The game's change signal leads to a
 * sync, which rebuilds a list only when its revision moved, then the chips, and then tells the
 * sheet. A chosen filter goes to both models, so the two tabs always show the same difficulty.
 * Refresh and reset run as detached coroutines that may end after the sheet has closed.
 */
#include "ui/games/leaderboard/leaderboard_sheet_controller.h"

#include "providers/games/game_state_base.h"
#include "ui/elements/sheets/sheet_host.h"
#include "ui/elements/sheets/snack_bar_host.h"
#include "ui/games/leaderboard/leaderboard_rows_model.h"
#include "utils/async/detached.h"
#include "utils/locale/display_format.h"
#include "utils/locale/label_text.h"

#include <QDateTime>
#include <QLocale>
#include <QPointer>
#include <QStringList>
#include <QUrl>

namespace vellumora {

namespace {

// Kept out of the controller: the reset outlives a sheet closed meanwhile, and its failure is
// still told.
QCoro::Task<void> resetGameScores(GameStateBase& game, SnackBarHost& snackBars,
                                  LeaderboardSheetController::Translate translate)
{
    // The task runs detached, so a failure has to be told here. The translate function is taken by
    // value and lives in the coroutine; the game and the snack bar host are references and must
    // outlive the reset.
    try {
        co_await game.resetScores();
    } catch (const std::exception& e) {
        snackBars.error(LabelText::join(translate(LabelText::kKey),
                                        translate(QStringLiteral("reset_scores_error")),
                                        QString::fromUtf8(e.what())));
    }
}

// The few difficulty names of one list, each with its translation key made once: the rows share
// that text, and a list of ten thousand rows asks no set of strings.
class LeaderboardDifficultyKeys
{
public:
    LeaderboardDifficultyKeys(QStringList& names, const QString& prefix)
        : names_(names), prefix_(prefix)
    {
        // The list belongs to the controller and is filled afresh by the rows that follow.
        // Afterwards it holds the difficulties of the new list, each once and in order of first
        // appearance, which is what the chips are built from.
        names_.clear();
    }

    QString keyOf(const QString& name)
    {
        // Both lists grow together, so a name and its key share one index. A linear search is
        // enough for a handful of names.
        qsizetype at = names_.indexOf(name);
        if (at < 0) {
            names_.append(name);
            keys_.append(prefix_ + name);
            at = names_.size() - 1;
        }
        return keys_[at];
    }

private:
    QStringList& names_;
    const QString& prefix_;
    QStringList keys_;
};

} // namespace

LeaderboardSheetController::LeaderboardSheetController(GameStateBase& game,
                                                       LeaderboardSheetTexts texts,
                                                       SnackBarHost& snackBars, Translate translate,
                                                       QObject* parent)
    : QObject(parent), game_(game), texts_(std::move(texts)), snackBars_(snackBars),
      translate_(std::move(translate)),
      mine_(new LeaderboardRowsModel({"date", "score", "detail"}, "won", this)),
      network_(new LeaderboardRowsModel({"player", "score", "unused"}, "isSelf", this))
{
    // Both revisions start unset and so differ from any number: this first sync always fills the
    // two lists.
    connect(&game_, &GameStateBase::changed, this, &LeaderboardSheetController::sync);
    sync();
}

LeaderboardSheetController::~LeaderboardSheetController() = default;

void LeaderboardSheetController::show(SheetHost& sheets, GameStateBase& game, GameKind kind,
                                      SnackBarHost& snackBars, Translate translate)
{
    sheets.show(QUrl(QStringLiteral("qrc:/Vellumora/Ui/ui/games/leaderboard/LeaderboardSheet.qml")),
                new LeaderboardSheetController(game, LeaderboardSheetTexts::of(kind), snackBars,
                                               std::move(translate)));
}

QString LeaderboardSheetController::dateText(const QString& playedAt, bool formatted)
{
    // Only cut, not parsed: "2025-03-05T14:30:00" gives "2025-03-05", and a shorter text stays
    // whole.
    if (!formatted)
        return playedAt.size() >= 10 ? playedAt.left(10) : playedAt;
    QDateTime when = QDateTime::fromString(playedAt, Qt::ISODateWithMs);
    if (!when.isValid())
        when = QDateTime::fromString(playedAt, Qt::ISODate);
    if (!when.isValid())
        return playedAt;
    // The date is taken in the offset the text carries, with no conversion to local time:
    // "2025-03-05T23:30:00Z" is March 5 everywhere.
    return DisplayFormat::usEnglish().date(when.date());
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
    // Counts the rows the filter lets through, so a list with scores is empty here when none has
    // the chosen difficulty.
    return mine_->rowCount() == 0;
}

bool LeaderboardSheetController::networkEmpty() const
{
    return network_->rowCount() == 0;
}

// Most notifications of the game change neither list (a refresh starting, a clock): the lists
// are built again only when the game replaced them.
void LeaderboardSheetController::sync()
{
    if (mineRevision_ != game_.topScoresRevision()) {
        mineRevision_ = game_.topScoresRevision();
        LeaderboardDifficultyKeys keys(mineDifficulties_, texts_.difficultyPrefix);
        QList<LeaderboardRow> mine;
        for (const GameScoreRow& row : game_.scoreRows()) {
            // The third text joins time and count: a count of 7 with the suffix " moves" ends in "
            // - 7 moves". A score that does not say whether it was won counts as not won.
            mine.append({row.difficulty,
                         keys.keyOf(row.difficulty),
                         {dateText(row.playedAt, texts_.formatsDate), row.formattedScore,
                          row.formattedTime + QStringLiteral(" - ") + QString::number(row.count) +
                              texts_.countSuffix},
                         row.won.value_or(false)});
        }
        mine_->setRows(std::move(mine));
    }
    if (networkRevision_ != game_.networkScoresRevision()) {
        networkRevision_ = game_.networkScoresRevision();
        LeaderboardDifficultyKeys keys(networkDifficulties_, texts_.difficultyPrefix);
        // A new board mostly repeats the last one: an entry at the place it had keeps its row
        // (the same texts, which the model compares at once).
        const QList<GameLeaderboardEntry>& entries = game_.networkScores();
        // The model's full list, not the filtered one, so its places match those of the entries
        // whatever filter is set. The reference is read only before setRows replaces that list.
        const QList<LeaderboardRow>& before = network_->rows();
        QList<LeaderboardRow> network;
        network.reserve(entries.size());
        for (qsizetype i = 0; i < entries.size(); ++i) {
            const GameLeaderboardEntry& entry = entries[i];
            // Asked for reused rows too, because the call also records the difficulty for the
            // chips.
            const QString key = keys.keyOf(entry.difficulty);
            if (i < networkEntries_.size() && i < before.size() && networkEntries_[i] == entry)
                network.append(before[i]);
            else
                network.append({entry.difficulty,
                                key,
                                {entry.playerName, entry.formattedScore(), QString()},
                                entry.isSelf});
        }
        // Stored together with the rows made from it; the next comparison relies on both lists
        // matching place for place.
        networkEntries_ = entries;
        network_->setRows(std::move(network));
    }
    // Done even when neither list changed, since the signal also covers the refreshing state,
    // which is read from the game and not kept here.
    rebuildChips();
    emit changed();
}

void LeaderboardSheetController::rebuildChips()
{
    QStringList difficulties = mineDifficulties_;
    for (const QString& name : networkDifficulties_)
        if (!difficulties.contains(name))
            difficulties.append(name);
    QVariantList chips;
    // With a single difficulty there is nothing to choose between, so the chip row stays empty.
    if (difficulties.size() > 1) {
        // The empty name is what selectFilter turns back into no filter.
        chips.append(QVariantMap{{QStringLiteral("name"), QString()},
                                 {QStringLiteral("labelKey"), QStringLiteral("filter_all")},
                                 {QStringLiteral("selected"), !filter_.has_value()}});
        // Chips follow the fixed order of the texts, not the order in which difficulties turn up
        // in the rows. With "hard" in one list and "easy" in the other, the row reads all, easy,
        // hard.
        for (const QString& name : texts_.chipDifficulties) {
            if (!difficulties.contains(name))
                continue;
            chips.append(QVariantMap{{QStringLiteral("name"), name},
                                     {QStringLiteral("labelKey"), texts_.difficultyPrefix + name},
                                     {QStringLiteral("selected"), filter_ == name}});
        }
    }
    chips_ = std::move(chips);
}

void LeaderboardSheetController::selectFilter(const QString& name)
{
    std::optional<QString> next;
    if (!name.isEmpty())
        next = name;
    if (next == filter_)
        return;
    filter_ = std::move(next);
    // Both models are filtered before the signal goes out, because the empty flags read at that
    // moment count their rows.
    mine_->setFilter(filter_);
    network_->setFilter(filter_);
    rebuildChips();
    emit changed();
}

void LeaderboardSheetController::refresh()
{
    runDetached(refreshAndTell());
}

QCoro::Task<void> LeaderboardSheetController::refreshAndTell()
{
    // The sheet can be closed and this object deleted during the wait. After it, no member may be
    // touched until the pointer has been checked; a closed sheet gets no timeout message.
    QPointer self(this);
    GameStateBase& game = game_;
    co_await game.refreshNetworkLeaderboard();
    if (!self)
        co_return;
    if (game.networkRefreshTimedOut())
        snackBars_.error(translate_(QStringLiteral("leaderboard_sync_timeout")));
}

void LeaderboardSheetController::resetConfirmed()
{
    // Hands over the game, the snack bar host and a copy of the translate function instead of this
    // object, so nothing in the reset depends on the sheet staying open.
    runDetached(resetGameScores(game_, snackBars_, translate_));
}

} // namespace vellumora
