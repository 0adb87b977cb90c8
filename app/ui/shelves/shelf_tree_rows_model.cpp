/*
 * Flattens the shelves into rows for a list view, each with its depth and the number of books in
 * it and below. setTags rebuilds everything: children are indexed by parent id, the sums are
 * worked out for all entries, and a depth-first walk from the entries without a parent writes the
 * rows. Rows refer to shelves by position in tags_, so the two lists must change together.
 */
#include "ui/shelves/shelf_tree_rows_model.h"

#include <QHash>

namespace vellumora {

namespace {

using ChildIndex = QHash<std::int64_t, QList<int>>;

// Maps a parent id to the positions of its children, which keep their list order.
ChildIndex indexChildren(const QList<Tag>& tags)
{
    ChildIndex children;
    for (int i = 0; i < tags.size(); ++i)
        if (const auto& parent = tags[i].parentId())
            children[*parent].append(i);
    return children;
}

// The sum over a shelf and its descendants, each shelf counted once; memoised by position.
// A shelf met again while its own sum is under way lies on a parent cycle and adds nothing.
std::int64_t sumBelow(int i, const QList<Tag>& tags, const ChildIndex& children,
                      QList<std::int64_t>& sums, QList<char>& state)
{
    // The state of an entry is 0 before its sum is begun, 1 while it is under way and 2 when
    // sums[i] is final.
    if (state[i] == 2)
        return sums[i];
    if (state[i] == 1)
        return 0;
    state[i] = 1;
    std::int64_t total = tags[i].count();
    // Children with an id below 1 add nothing to their parent, though they still get a sum of
    // their own.
    for (const int c : children.value(tags[i].id()))
        if (tags[c].id() >= 1)
            total += sumBelow(c, tags, children, sums, state);
    sums[i] = total;
    state[i] = 2;
    return total;
}

// A shelf with 3 books, whose child has 2 and grandchild 1, gives rows of depth 0, 1, 2 with
// counts 6, 3, 1. The shown marks keep an entry to one row, for instance when two entries share an
// id and so the same children.
void addRows(int i, int depth, const QList<Tag>& tags, const ChildIndex& children,
             const QList<std::int64_t>& sums, QList<bool>& shown,
             QList<ShelfTreeRowsModel::Row>& rows)
{
    shown[i] = true;
    const QList<int> below = children.value(tags[i].id());
    rows.append({i, depth, !below.isEmpty(), sums[i]});
    for (const int c : below)
        if (!shown[c])
            addRows(c, depth + 1, tags, children, sums, shown, rows);
}

} // namespace

QList<std::int64_t> ShelfTreeRowsModel::aggregatedCounts(const QList<Tag>& tags)
{
    const ChildIndex children = indexChildren(tags);
    QList<std::int64_t> sums(tags.size(), 0);
    QList<char> state(tags.size(), 0);
    for (int i = 0; i < tags.size(); ++i)
        sumBelow(i, tags, children, sums, state);
    return sums;
}

QList<ShelfTreeRowsModel::Row> ShelfTreeRowsModel::build(const QList<Tag>& tags)
{
    const ChildIndex children = indexChildren(tags);
    // Sums first (each needs its whole subtree), then the rows in tree order.
    QList<std::int64_t> sums(tags.size(), 0);
    QList<char> state(tags.size(), 0);
    for (int i = 0; i < tags.size(); ++i)
        sumBelow(i, tags, children, sums, state);
    QList<bool> shown(tags.size(), false);
    QList<Row> rows;
    rows.reserve(tags.size());
    for (int i = 0; i < tags.size(); ++i)
        if (!tags[i].parentId())
            addRows(i, 0, tags, children, sums, shown, rows);
    return rows;
}

// The model is a flat list, so a valid parent has no rows; nesting is only told through DepthRole.
int ShelfTreeRowsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant ShelfTreeRowsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rows_.size())
        return {};
    const Row& r = rows_[index.row()];
    const Tag& t = tags_[r.tagIndex];
    switch (role) {
    case TagIdRole:
        return qint64(t.id());
    case NameRole:
        return t.name();
    case DepthRole:
        return r.depth;
    case HasChildrenRole:
        return r.hasChildren;
    case ShownCountRole:
        return qint64(r.shownCount);
    default:
        return {};
    }
}

QHash<int, QByteArray> ShelfTreeRowsModel::roleNames() const
{
    return {{TagIdRole, "tagId"},
            {NameRole, "name"},
            {DepthRole, "depth"},
            {HasChildrenRole, "hasChildren"},
            {ShownCountRole, "shownCount"}};
}

void ShelfTreeRowsModel::setTags(QList<Tag> tags)
{
    // Both lists are replaced inside the reset, so a view does not read rows that point into the
    // earlier tags.
    beginResetModel();
    tags_ = std::move(tags);
    rows_ = build(tags_);
    endResetModel();
}

} // namespace vellumora
