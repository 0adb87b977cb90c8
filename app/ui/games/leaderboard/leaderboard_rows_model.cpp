#include "ui/games/leaderboard/leaderboard_rows_model.h"

namespace vellumora {

namespace {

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

QList<int> LeaderboardRowsModel::shownIndices(const QList<LeaderboardRow>& rows) const
{
    QList<int> out;
    out.reserve(rows.size());
    for (int i = 0; i < rows.size(); ++i)
        if (!filter_ || rows[i].difficulty == *filter_)
            out.append(i);
    return out;
}

// The places both lists have change in place, and only those that show something else (a push
// that moves one score redraws one row); the rest is taken away or added at the end. Each signal
// goes out with the model in the state it describes.
void LeaderboardRowsModel::setRows(QList<LeaderboardRow> rows)
{
    if (rows == rows_)
        return;
    const QList<int> next = shownIndices(rows);
    const qsizetype common = std::min(shown_.size(), next.size());
    qsizetype first = common;
    qsizetype last = -1;
    for (qsizetype place = 0; place < common; ++place) {
        if (rows_[shown_[place]] != rows[next[place]]) {
            first = std::min(first, place);
            last = place;
        }
    }
    if (shown_.size() > common) {
        beginRemoveRows({}, int(common), int(shown_.size()) - 1);
        shown_.resize(common);
        endRemoveRows();
    }
    rows_ = std::move(rows);
    shown_ = next.mid(0, common);
    if (last >= first)
        emit dataChanged(index(int(first)), index(int(last)));
    if (next.size() > common) {
        beginInsertRows({}, int(common), int(next.size()) - 1);
        shown_ = next;
        endInsertRows();
    }
}

// The places that show the same row as before stay; from the first that differs on, the rows go
// and the new ones come in one removal and one insertion.
void LeaderboardRowsModel::setFilter(std::optional<QString> difficulty)
{
    if (difficulty == filter_)
        return;
    filter_ = std::move(difficulty);
    const QList<int> next = shownIndices(rows_);
    const qsizetype common = std::min(shown_.size(), next.size());
    qsizetype kept = 0;
    while (kept < common && shown_[kept] == next[kept])
        ++kept;
    if (shown_.size() > kept) {
        beginRemoveRows({}, int(kept), int(shown_.size()) - 1);
        shown_.resize(kept);
        endRemoveRows();
    }
    if (next.size() > kept) {
        beginInsertRows({}, int(kept), int(next.size()) - 1);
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
    for (auto it = names.cbegin(); it != names.cend(); ++it)
        out.insert(QString::fromLatin1(it.value()), data(index(row), it.key()));
    return out;
}

} // namespace vellumora
