#pragma once

#include <QAbstractListModel>
#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <array>
#include <optional>

namespace vellumora {

// One row of the leaderboard sheet, ready to show: its difficulty (what the filter tests), the
// key of the difficulty's name, three texts and one flag whose roles the model names (a score:
// date, score, detail, won; a network row: player, score, unused, own row).
struct LeaderboardRow
{
    QString difficulty;
    QString difficultyKey;
    std::array<QString, 3> texts;
    bool flag = false;

    bool operator==(const LeaderboardRow&) const = default;
};

// One list of the leaderboard sheet: rows shown in their given order, those of one difficulty
// only while a filter is set, each with its place in the shown list as "rank" (from 1, so a
// filter numbers from 1 again). New rows change in place the places that show something else; a
// new filter keeps the rows that stay in their places and replaces the rest in one removal and
// one insertion; the model is never reset, so the list keeps its place.
class LeaderboardRowsModel : public QAbstractListModel
{
    Q_OBJECT

public:
    // The role names of the three texts and of the flag.
    LeaderboardRowsModel(std::array<QByteArray, 3> textRoles, QByteArray flagRole,
                         QObject* parent = nullptr);

    void setRows(QList<LeaderboardRow> rows);
    void setFilter(std::optional<QString> difficulty);
    const QList<LeaderboardRow>& rows() const { return rows_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // A shown row by its role names, for tests: its "rank", "difficultyKey", texts and flag.
    QVariantMap shownRow(int row) const;

private:
    // The indices into `rows` that the filter lets through.
    QList<int> shownIndices(const QList<LeaderboardRow>& rows) const;

    std::array<QByteArray, 3> textRoles_;
    QByteArray flagRole_;
    QList<LeaderboardRow> rows_;
    std::optional<QString> filter_;
    QList<int> shown_;
};

} // namespace vellumora
