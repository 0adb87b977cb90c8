/*
 * Keeps the full list of rows and, beside it, the indices of those that pass the difficulty
 * filter. New rows or a new filter are stored first, then the indices are computed afresh and
 * handed to one routine that turns the difference into remove, change and insert signals. Reads go
 * through the index list, so a place in the view is not a place in the stored rows.
 */
#include "ui/games/leaderboard_rows_model.h"

namespace vellumora {

namespace {

// The text and flag roles have no fixed meaning here: the constructor gives them their names, so
// one class can serve lists with different columns.
enum LeaderboardRole {
    RankRole = Qt::UserRole + 1,
    DifficultyRole,
    DifficultyKeyRole,
    FirstTextRole,
    SecondTextRole,
    ThirdTextRole,
    FlagRole,
};

} // namespace

LeaderboardRowsModel::LeaderboardRowsModel(std::array<QByteArray, 3> textRoles, QByteArray flagRole,
                                           QObject* parent)
    : QAbstractListModel(parent), textRoles_(std::move(textRoles)), flagRole_(std::move(flagRole))
{
}

QList<int> LeaderboardRowsModel::shownIndices() const
{
    QList<int> out;
    out.reserve(rows_.size());
    for (int i = 0; i < rows_.size(); ++i)
        if (!filter_ || rows_[i].difficulty == *filter_)
            out.append(i);
    return out;
}

void LeaderboardRowsModel::setRows(QList<LeaderboardRow> rows)
{
    if (rows == rows_)
        return;
    rows_ = std::move(rows);
    show(shownIndices(), true);
}

void LeaderboardRowsModel::setFilter(std::optional<QString> difficulty)
{
    if (difficulty == filter_)
        return;
    filter_ = std::move(difficulty);
    show(shownIndices(), false);
}

void LeaderboardRowsModel::show(const QList<int>& next, bool rowsChanged)
{
    // With the same rows, the places that show the same row stay; with new rows, every place
    // that is still there changes in place.
    qsizetype kept = 0;
    const qsizetype common = std::min(shown_.size(), next.size());
    if (rowsChanged) {
        kept = common;
    } else {
        // Going from indices 0, 1, 2, 3 to 0, 2 keeps only place 0: places 1 to 3 are removed,
        // then one row is inserted at place 1.
        while (kept < common && shown_[kept] == next[kept])
            ++kept;
    }
    if (shown_.size() > kept) {
        beginRemoveRows({}, int(kept), int(shown_.size()) - 1);
        // Shrinks between the begin and end calls, as Qt requires, so rowCount() agrees with what
        // the views were told.
        shown_.resize(kept);
        endRemoveRows();
    }
    if (rowsChanged && kept > 0) {
        shown_ = next.mid(0, kept);
        emit dataChanged(index(0), index(int(kept) - 1));
    }
    if (next.size() > kept) {
        beginInsertRows({}, int(kept), int(next.size()) - 1);
        // The first `kept` places already equal those of next, so this only adds the tail.
        shown_ = next;
        endInsertRows();
    }
}

int LeaderboardRowsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(shown_.size());
}

QVariant LeaderboardRowsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= shown_.size())
        return {};
    const LeaderboardRow& row = rows_[shown_[index.row()]];
    switch (role) {
    case RankRole:
        // Taken from the place and not stored, so a row that keeps its place under a new filter
        // keeps its rank too.
        return index.row() + 1;
    case DifficultyRole:
        return row.difficulty;
    case DifficultyKeyRole:
        return row.difficultyKey;
    case FirstTextRole:
        return row.texts[0];
    case SecondTextRole:
        return row.texts[1];
    case ThirdTextRole:
        return row.texts[2];
    case FlagRole:
        return row.flag;
    default:
        return {};
    }
}

QHash<int, QByteArray> LeaderboardRowsModel::roleNames() const
{
    return {{RankRole, "rank"},
            {DifficultyRole, "difficulty"},
            {DifficultyKeyRole, "difficultyKey"},
            {FirstTextRole, textRoles_[0]},
            {SecondTextRole, textRoles_[1]},
            {ThirdTextRole, textRoles_[2]},
            {FlagRole, flagRole_}};
}

QVariantMap LeaderboardRowsModel::shownRow(int row) const
{
    QVariantMap out;
    const QHash<int, QByteArray> names = roleNames();
    // A row out of range gives an invalid index: every name is still in the map, with an empty
    // value.
    for (auto it = names.cbegin(); it != names.cend(); ++it)
        out.insert(QString::fromLatin1(it.value()), data(index(row), it.key()));
    return out;
}

} // namespace vellumora
