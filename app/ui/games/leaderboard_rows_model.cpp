#include "ui/games/leaderboard_rows_model.h"

namespace vellumora {

namespace {

constexpr int kRankRole = Qt::UserRole + 1;

} // namespace

LeaderboardRowsModel::LeaderboardRowsModel(QList<QByteArray> fields, QObject* parent)
    : QAbstractListModel(parent), fields_(std::move(fields))
{
}

QList<int> LeaderboardRowsModel::shownIndices() const
{
    QList<int> out;
    for (int i = 0; i < rows_.size(); ++i)
        if (!filter_ || rows_[i].value(QStringLiteral("difficulty")).toString() == *filter_)
            out.append(i);
    return out;
}

void LeaderboardRowsModel::setRows(QList<QVariantMap> rows)
{
    rows_ = std::move(rows);
    showReplaced(shownIndices());
}

void LeaderboardRowsModel::setFilter(std::optional<QString> difficulty)
{
    if (difficulty == filter_)
        return;
    filter_ = std::move(difficulty);
    showSubsequence(shownIndices());
}

// Both lists pick from the same rows in the same order: walk them together, taking out what
// goes and putting in what comes.
void LeaderboardRowsModel::showSubsequence(const QList<int>& next)
{
    int at = 0;
    qsizetype n = 0;
    while (at < shown_.size() || n < next.size()) {
        if (at < shown_.size() && n < next.size() && shown_[at] == next[n]) {
            ++at;
            ++n;
        } else if (n < next.size() && (at >= shown_.size() || next[n] < shown_[at])) {
            beginInsertRows({}, at, at);
            shown_.insert(at, next[n]);
            endInsertRows();
            ++at;
            ++n;
        } else {
            beginRemoveRows({}, at, at);
            shown_.removeAt(at);
            endRemoveRows();
        }
    }
    if (!shown_.isEmpty())
        emit dataChanged(index(0), index(int(shown_.size()) - 1), {kRankRole});
}

// New rows: the places both lists have change in place, the rest are added or taken away.
void LeaderboardRowsModel::showReplaced(const QList<int>& next)
{
    const auto common = std::min(shown_.size(), next.size());
    if (next.size() < shown_.size()) {
        beginRemoveRows({}, int(common), int(shown_.size()) - 1);
        shown_ = next;
        endRemoveRows();
    } else if (next.size() > shown_.size()) {
        beginInsertRows({}, int(common), int(next.size()) - 1);
        shown_ = next;
        endInsertRows();
    } else {
        shown_ = next;
    }
    if (common > 0)
        emit dataChanged(index(0), index(int(common) - 1));
}

int LeaderboardRowsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(shown_.size());
}

QVariant LeaderboardRowsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= shown_.size())
        return {};
    if (role == kRankRole)
        return index.row() + 1;
    const int field = role - kRankRole - 1;
    if (field < 0 || field >= fields_.size())
        return {};
    return rows_[shown_[index.row()]].value(QString::fromLatin1(fields_[field]));
}

QHash<int, QByteArray> LeaderboardRowsModel::roleNames() const
{
    QHash<int, QByteArray> names{{kRankRole, "rank"}};
    for (int i = 0; i < fields_.size(); ++i)
        names.insert(kRankRole + 1 + i, fields_[i]);
    return names;
}

QVariantMap LeaderboardRowsModel::shownRow(int row) const
{
    QVariantMap out = rows_.value(shown_.value(row, -1));
    out.insert(QStringLiteral("rank"), row + 1);
    return out;
}

} // namespace vellumora
