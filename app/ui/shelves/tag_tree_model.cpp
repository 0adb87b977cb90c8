/*
 * Flattens a tree of shelves into list rows, with expansion, search and selection. setTags()
 * indexes the children by parent id; rebuild() then walks down from the roots and appends the rows
 * that are open or lead to a match, or goes straight through the list when the model is not
 * hierarchical. Rows and index hold positions in tags_, so new tags need both made anew, while
 * expansion and selection are kept by id and carry over.
 */
#include "ui/shelves/tag_tree_model.h"

namespace vellumora {

TagTreeModel::TagTreeModel(QObject* parent) : QAbstractListModel(parent) {}

int TagTreeModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant TagTreeModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rows_.size())
        return {};
    const Row& row = rows_.at(index.row());
    const Tag& tag = tags_.at(row.tagIndex);
    // For "Science Fiction" and the query "fic" the match is (8, 3), giving "Science ", "Fic" and
    // "tion". Without a match the whole name goes into the first part, so the three joined still
    // give the name.
    const auto match = searching() ? matchIn(tag.name(), query_) : std::nullopt;
    switch (role) {
    case TagIdRole:
        return qint64(tag.id());
    case NameRole:
        return tag.name();
    case BeforeMatchRole:
        return match ? tag.name().left(match->first) : tag.name();
    case MatchRole:
        return match ? tag.name().mid(match->first, match->second) : QString();
    case AfterMatchRole:
        return match ? tag.name().mid(match->first + match->second) : QString();
    case DepthRole:
        return row.depth;
    case HasChildrenRole:
        return row.hasChildren;
    case ExpandedRole:
        return row.expanded;
    case SelectedRole:
        return selected_.contains(tag.id());
    case CountRole:
        return qint64(tag.count());
    default:
        return {};
    }
}

QHash<int, QByteArray> TagTreeModel::roleNames() const
{
    return {{TagIdRole, "tagId"},
            {NameRole, "name"},
            {BeforeMatchRole, "beforeMatch"},
            {MatchRole, "match"},
            {AfterMatchRole, "afterMatch"},
            {DepthRole, "depth"},
            {HasChildrenRole, "hasChildren"},
            {ExpandedRole, "expanded"},
            {SelectedRole, "selected"},
            {CountRole, "count"}};
}

void TagTreeModel::setTags(QList<Tag> tags)
{
    tags_ = std::move(tags);
    childrenOf_.clear();
    roots_.clear();
    for (int i = 0; i < tags_.size(); ++i) {
        const auto& parent = tags_.at(i).parentId();
        if (parent)
            childrenOf_[*parent].append(i);
        else
            roots_.append(i);
    }
    rebuild();
}

void TagTreeModel::setSelectedIds(QSet<std::int64_t> ids)
{
    selected_ = std::move(ids);
    // Selection does not decide which rows exist, so no reset is needed; with no rows there is no
    // valid range to announce.
    if (!rows_.isEmpty())
        emit dataChanged(index(0), index(int(rows_.size()) - 1), {SelectedRole});
}

void TagTreeModel::setSearchQuery(QString query)
{
    if (query == query_)
        return;
    query_ = std::move(query);
    queryLower_ = query_.toLower();
    rebuild();
}

void TagTreeModel::setHierarchical(bool hierarchical)
{
    if (hierarchical == hierarchical_)
        return;
    hierarchical_ = hierarchical;
    rebuild();
}

QString TagTreeModel::emptyKey() const
{
    if (!rows_.isEmpty())
        return {};
    const bool anyShelf = hierarchical_ ? !roots_.isEmpty() : !tags_.isEmpty();
    return QString::fromLatin1(anyShelf ? "no_shelves_match" : "no_shelves_yet");
}

std::optional<std::pair<int, int>> TagTreeModel::matchIn(const QString& name, const QString& query)
{
    if (query.isEmpty())
        return std::nullopt;
    const qsizetype at = name.toLower().indexOf(query.toLower());
    // The position comes from the lower-cased copy, which can be longer than the name, so a hit
    // may lie past the name's end.
    if (at < 0 || at >= name.size())
        return std::nullopt;
    // Lower-casing may change a name's length: the run is cut at the end of the name.
    const qsizetype length = std::min<qsizetype>(query.toLower().size(), name.size() - at);
    return std::pair<int, int>(int(at), int(length));
}

void TagTreeModel::toggleExpansion(qint64 tagId)
{
    // A search shows its rows open regardless, so expanded_ is kept as it was for when the query
    // is cleared.
    if (searching())
        return;
    // remove() tells whether the id was there: an open shelf is closed by this call, a closed one
    // is then inserted.
    if (!expanded_.remove(tagId))
        expanded_.insert(tagId);
    rebuild();
}

void TagTreeModel::activate(int row)
{
    if (row < 0 || row >= rows_.size())
        return;
    emit toggled(tags_.at(rows_.at(row).tagIndex));
}

bool TagTreeModel::matches(int index) const
{
    return !searching() || tags_.at(index).name().toLower().contains(queryLower_);
}

bool TagTreeModel::subtreeMatches(int index, QList<int>& path)
{
    // -1 means not yet known; 0 and 1 are stored results. The reference stays valid through the
    // recursion because the list is not resized during the walk.
    signed char& known = subtreeMatch_[index];
    if (known >= 0)
        return known;
    bool found = matches(index);
    const std::int64_t id = tags_.at(index).id();
    path.append(int(index));
    for (const int child : childrenOf_.value(id)) {
        if (found)
            break;
        // A shelf listed under its own id would otherwise lead round in a circle.
        if (!path.contains(child) && subtreeMatches(child, path))
            found = true;
    }
    path.removeLast();
    known = found ? 1 : 0;
    return found;
}

// A shelf is appended before its children, which gives the display order. path holds the ancestors
// of the shelf at hand, so a child already on it is skipped and a circle of parent links ends.
void TagTreeModel::addTree(int index, int depth, QList<int>& path)
{
    if (searching() && !subtreeMatches(index, path))
        return;
    const std::int64_t id = tags_.at(index).id();
    const QList<int> children = childrenOf_.value(id);
    Row row{index, depth, !children.isEmpty(), searching() || expanded_.contains(id)};
    rows_.append(row);
    if (!row.hasChildren || !row.expanded)
        return;
    path.append(index);
    for (const int child : children)
        if (!path.contains(child))
            addTree(child, depth + 1, path);
    path.removeLast();
}

void TagTreeModel::rebuild()
{
    beginResetModel();
    rows_.clear();
    // Stored match results hold for one query and one list, so all go back to unknown before the
    // walk.
    subtreeMatch_.fill(-1, tags_.size());
    if (hierarchical_) {
        QList<int> path;
        for (const int root : roots_)
            addTree(root, 0, path);
    } else {
        for (int i = 0; i < tags_.size(); ++i)
            if (matches(i))
                rows_.append(Row{i, 0, false, false});
    }
    endResetModel();
    emit changed();
}

} // namespace vellumora
