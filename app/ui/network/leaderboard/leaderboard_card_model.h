#pragma once

#include "models/network/leaderboard_entry.h"
#include "utils/locale/language_tags.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <functional>
#include <optional>

class QTimer;

namespace vellumora {

// What the network leaderboard card shows: this library's standing among the connected
// libraries in the four domains, a filter by level ("at least"), how old the figures are and a
// refresh. It fetches nothing: the host hands it the ranked rows, the time of the last refresh
// and a refresh action, and hands new rows to the same model, so the chosen tab and level stay.
class LeaderboardCardModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the card's host")
    // {key, icon, title, description} of the four domains, in tab order.
    Q_PROPERTY(QVariantList tabs READ tabs CONSTANT)
    Q_PROPERTY(int currentTab READ currentTab WRITE setCurrentTab NOTIFY changed)
    // {level, label, color, selected}; the first is "filter_all" (level 0). Empty when the rows
    // hold fewer than two distinct levels.
    Q_PROPERTY(QVariantList chips READ chips NOTIFY changed)
    Q_PROPERTY(int selectedLevel READ selectedLevel NOTIFY changed)
    // One page per domain: {rows: [{rank, trophy, name, self, levelName, levelColor, score}],
    // emptyText}; emptyText is empty when rows are shown.
    Q_PROPERTY(QVariantList pages READ pages NOTIFY changed)
    // The height of the pages, from the longest unfiltered list.
    Q_PROPERTY(int tabHeight READ tabHeight NOTIFY changed)
    // How old the figures are; empty without a last refreshed time.
    Q_PROPERTY(QString staleness READ staleness NOTIFY changed)
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY changed)

public:
    using Board = QMap<QString, QList<LeaderboardEntry>>;
    using Translate = std::function<QString(const QString& key)>;

    static constexpr int kRowsShown = 6;
    static constexpr int kRefreshHoldMs = 500;

    struct Services
    {
        Translate translate;
        // Asks the host to reload; what it starts is not awaited.
        std::function<void()> refresh;
        std::function<void(const QString&)> log;
        // Tests: a clock of their own (none: the system's).
        std::function<QDateTime()> now;
        // The interface language, for the figures (none: English).
        std::function<AppLocale()> locale;
    };

    explicit LeaderboardCardModel(Services services, QObject* parent = nullptr);

    // The host's rows and the reply's "last_refreshed" (ISO-8601; none for no staleness line).
    void setBoard(Board board, std::optional<QString> lastRefreshed);

    QVariantList tabs() const;
    int currentTab() const { return currentTab_; }
    void setCurrentTab(int tab);
    QVariantList chips() const;
    int selectedLevel() const { return selectedLevel_; }
    QVariantList pages() const;
    int tabHeight() const;
    QString staleness() const;
    bool refreshing() const { return refreshing_; }

    // A chip not selected selects its level; the selected one, or "filter_all" (0), clears it.
    Q_INVOKABLE void chooseLevel(int level);
    // Ignored while a refresh is under way; refreshing clears 500 ms after the action started.
    Q_INVOKABLE void refresh();

    // The rows of a domain that the filter keeps, in their order.
    QList<LeaderboardEntry> filtered(const QString& domain) const;
    // "level_bronze", ...; 6 and above: the platinum name followed by "+".
    QString levelName(std::int64_t level) const;
    AppLocale locale() const;
    static QRgb levelColor(std::int64_t level);

signals:
    void changed();

private:
    QList<std::int64_t> distinctLevels() const;

    Services s_;
    Board board_;
    std::optional<QString> lastRefreshed_;
    int currentTab_ = 0;
    int selectedLevel_ = 0;
    bool refreshing_ = false;
    QTimer* hold_;
};

} // namespace vellumora
