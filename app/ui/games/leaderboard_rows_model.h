#pragma once

#include <QAbstractListModel>
#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace vellumora {

// One list of the leaderboard sheet: rows (maps) shown in their given order, those of one
// difficulty only while a filter is set, each with its place in the shown list as "rank" (from 1,
// so a filter numbers from 1 again). A new filter or new rows insert, remove and change rows;
// the model is never reset, so the list keeps its place.
class LeaderboardRowsModel : public QAbstractListModel
{
    Q_OBJECT

public:
    // `fields` are the map keys offered as roles, besides "rank"; every row has "difficulty".
    LeaderboardRowsModel(QList<QByteArray> fields, QObject* parent = nullptr);

    void setRows(QList<QVariantMap> rows);
    void setFilter(std::optional<QString> difficulty);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The shown rows, for tests: each with its "rank".
    QVariantMap shownRow(int row) const;

private:
    QList<int> shownIndices() const;
    // From the shown indices to `next`, as row moves the views can follow.
    void showSubsequence(const QList<int>& next);
    void showReplaced(const QList<int>& next);

    QList<QByteArray> fields_;
    QList<QVariantMap> rows_;
    std::optional<QString> filter_;
    QList<int> shown_; // indices into rows_
};

} // namespace vellumora
