#pragma once

#include "models/games/game_leaderboard_entry.h"
#include "ui/games/leaderboard/leaderboard_sheet_texts.h"

#include <QAbstractItemModel>
#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <functional>
#include <optional>

namespace vellumora {

class GameStateBase;
class LeaderboardRowsModel;
class SheetHost;
class SnackBarHost;

// The leaderboard sheet of a game: the player's own top scores and the network leaderboard in
// two tabs, filtered together by difficulty chips; a refresh of the network board and a reset of
// the scores. It shows what the game state holds and follows its notifications (a push from the
// core changes the open sheet); loading, refreshing and resetting are the state's. The filter
// belongs to the sheet and is forgotten when it closes.
class LeaderboardSheetController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the screen that opens the sheet")
    Q_PROPERTY(QString titleKey READ titleKey CONSTANT)
    Q_PROPERTY(QString myScoresTabKey READ myScoresTabKey CONSTANT)
    Q_PROPERTY(QString networkTabKey READ networkTabKey CONSTANT)
    Q_PROPERTY(QString refreshingKey READ refreshingKey CONSTANT)
    Q_PROPERTY(QString emptyNetworkKey READ emptyNetworkKey CONSTANT)
    Q_PROPERTY(QString emptyMineKey READ emptyMineKey CONSTANT)
    Q_PROPERTY(bool showsWon READ showsWon CONSTANT)
    Q_PROPERTY(QString rankPrefix READ rankPrefix CONSTANT)
    Q_PROPERTY(int rankFontSize READ rankFontSize CONSTANT)
    Q_PROPERTY(QAbstractItemModel* myScores READ myScores CONSTANT)
    Q_PROPERTY(QAbstractItemModel* networkScores READ networkScores CONSTANT)
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY changed)
    Q_PROPERTY(bool myScoresEmpty READ myScoresEmpty NOTIFY changed)
    Q_PROPERTY(bool networkEmpty READ networkEmpty NOTIFY changed)
    // The chip row: {name ("" for all), labelKey, selected}; empty when one difficulty or none
    // appears over both lists.
    Q_PROPERTY(QVariantList chips READ chips NOTIFY changed)

public:
    using Translate = std::function<QString(const QString&)>;

    LeaderboardSheetController(GameStateBase& game, LeaderboardSheetTexts texts,
                               SnackBarHost& snackBars, Translate translate,
                               QObject* parent = nullptr);
    ~LeaderboardSheetController() override;

    // Opens the sheet of `game` over the current page.
    static void show(SheetHost& sheets, GameStateBase& game, GameKind kind, SnackBarHost& snackBars,
                     Translate translate);

    // "Mar 5, 2025" for an ISO 8601 date and time when `formatted`, else its first 10
    // characters; a text that is not a date is shown as it is.
    static QString dateText(const QString& playedAt, bool formatted);

    QString titleKey() const { return texts_.titleKey; }
    QString myScoresTabKey() const { return texts_.myScoresTabKey; }
    QString networkTabKey() const { return texts_.networkTabKey; }
    QString refreshingKey() const { return texts_.refreshingKey; }
    QString emptyNetworkKey() const { return texts_.emptyNetworkKey; }
    QString emptyMineKey() const { return texts_.emptyMineKey; }
    bool showsWon() const { return texts_.showsWon; }
    QString rankPrefix() const { return texts_.rankPrefix; }
    int rankFontSize() const { return texts_.rankFontSize; }
    QAbstractItemModel* myScores() const;
    QAbstractItemModel* networkScores() const;
    LeaderboardRowsModel& myScoresModel() const { return *mine_; }
    LeaderboardRowsModel& networkModel() const { return *network_; }
    bool refreshing() const;
    bool myScoresEmpty() const;
    bool networkEmpty() const;
    QVariantList chips() const { return chips_; }
    const std::optional<QString>& filter() const { return filter_; }

    // "" shows every difficulty; choosing the chip that is on keeps it on.
    Q_INVOKABLE void selectFilter(const QString& name);
    Q_INVOKABLE void refresh();
    // After the user confirmed: the reset runs in the game state; a failure shows a red snack
    // bar (also once the sheet is closed).
    Q_INVOKABLE void resetConfirmed();

signals:
    void changed();

private:
    void sync();
    void rebuildChips();
    QCoro::Task<void> refreshAndTell();

    GameStateBase& game_;
    LeaderboardSheetTexts texts_;
    SnackBarHost& snackBars_;
    Translate translate_;
    LeaderboardRowsModel* mine_;
    LeaderboardRowsModel* network_;
    std::optional<QString> filter_;
    QVariantList chips_;
    // The difficulties over both lists, and the lists' revisions they were taken at.
    QStringList mineDifficulties_;
    QStringList networkDifficulties_;
    std::optional<std::uint64_t> mineRevision_;
    std::optional<std::uint64_t> networkRevision_;
    // The entries the network rows were last built from, place for place.
    QList<GameLeaderboardEntry> networkEntries_;
};

} // namespace vellumora
