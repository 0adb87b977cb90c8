/*
 * Holds the rows of the network list, one model for each section, and shows them joined, filtered
 * and searched through one proxy. Rows enter through setRows or setRow, which signal views only
 * when something differs; the proxy joins three such models end to end and judges each joined row
 * by the roles it reads from it. The section strings "local", "relation" and "borrower" tie the
 * parts together, since grouping, filtering and counting compare them literally. Two functions at
 * the end turn a filter into its name and back.
 */
#include "ui/network/connections/network_row_model.h"

namespace vellumora {

void NetworkRowModel::setRows(std::vector<NetworkRow> rows)
{
    // Key and section are compared position by position, so the same rows in another order count
    // as a different list. The size test must come first, because std::equal with three iterators
    // would read past the end of a shorter rows_.
    const bool sameKeys = rows.size() == rows_.size() &&
                          std::equal(rows.begin(), rows.end(), rows_.begin(),
                                     [](const NetworkRow& a, const NetworkRow& b) {
                                         return a.key == b.key && a.section == b.section;
                                     });
    if (!sameKeys) {
        beginResetModel();
        rows_ = std::move(rows);
        endResetModel();
        return;
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i] == rows_[i])
            continue;
        // Stored before the signal, so whoever reads the row on dataChanged gets the new values.
        // The signal names no roles, which tells views that any of them may have changed.
        rows_[i] = std::move(rows[i]);
        const QModelIndex at = index(int(i));
        emit dataChanged(at, at);
    }
}

void NetworkRowModel::setRow(int row, NetworkRow value)
{
    // A row out of range or a value equal to the stored one changes nothing and signals nothing.
    if (row < 0 || row >= int(rows_.size()) || rows_[std::size_t(row)] == value)
        return;
    rows_[std::size_t(row)] = std::move(value);
    const QModelIndex at = index(row);
    emit dataChanged(at, at);
}

int NetworkRowModel::rowCount(const QModelIndex& parent) const
{
    // List rows have no children, so a valid parent has to answer 0.
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant NetworkRowModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(rows_.size()))
        return {};
    const NetworkRow& row = rows_[std::size_t(index.row())];
    switch (role) {
    case SectionRole:
        return row.section;
    // Relations and borrowers share one value: sections local, relation, borrower read as local,
    // others, others, so the group changes only once down the list.
    case GroupRole:
        // The list draws a header over the local installations and one divider after them.
        return row.section == QLatin1String("local") ? row.section : QStringLiteral("others");
    case KeyRole:
        return row.key;
    case TitleRole:
    case Qt::DisplayRole:
        return row.title;
    case SubtitleRole:
        return row.subtitle;
    case InitialRole:
        return row.initial;
    case AccentRole:
        return row.accent;
    case KindLabelRole:
        return row.kindLabelKey;
    case MarkRole:
        return row.mark;
    case AvatarUrlRole:
        return row.avatarUrl;
    case HubBadgeRole:
        return row.hubBadge;
    case StaleRole:
        return row.stale;
    case HasMemberRole:
        return row.hasMember;
    case HasFollowRole:
        return row.hasFollow;
    default:
        return {};
    }
}

QHash<int, QByteArray> NetworkRowModel::roleNames() const
{
    return {{SectionRole, "section"},     {GroupRole, "group"},         {KeyRole, "key"},
            {TitleRole, "title"},         {SubtitleRole, "subtitle"},   {InitialRole, "initial"},
            {AccentRole, "accent"},       {KindLabelRole, "kindLabel"}, {MarkRole, "mark"},
            {AvatarUrlRole, "avatarUrl"}, {HubBadgeRole, "hubBadge"},   {StaleRole, "stale"},
            {HasMemberRole, "hasMember"}, {HasFollowRole, "hasFollow"}};
}

QHash<int, QByteArray> NetworkSectionsModel::roleNames() const
{
    // The names do not depend on any rows, so an empty temporary model can supply them.
    return NetworkRowModel().roleNames();
}

NetworkListProxy::NetworkListProxy(NetworkRowModel& local, NetworkRowModel& relations,
                                   NetworkRowModel& borrowers, QObject* parent)
    : QSortFilterProxyModel(parent)
{
    // The order of these calls is the order of the rows. Local has to come first for GroupRole to
    // give one unbroken group at the top. The three models are not owned here and must outlive
    // their use by the proxy.
    sections_.addSourceModel(&local);
    sections_.addSourceModel(&relations);
    sections_.addSourceModel(&borrowers);
    setSourceModel(&sections_);
}

void NetworkListProxy::setFilter(LibraryFilter filter)
{
    if (filter == filter_)
        return;
    filter_ = filter;
    invalidateFilter();
}

void NetworkListProxy::setSearch(const QString& text)
{
    if (text == search_)
        return;
    search_ = text;
    invalidateFilter();
}

int NetworkListProxy::shownCount(const QString& section) const
{
    int count = 0;
    // Counts the proxy's own rows, so those hidden by the filter or the search are left out.
    for (int row = 0; row < rowCount(); ++row)
        if (index(row, 0).data(NetworkRowModel::SectionRole).toString() == section)
            ++count;
    return count;
}

bool NetworkListProxy::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    const QModelIndex at = sections_.index(sourceRow, 0, sourceParent);
    const QString section = at.data(NetworkRowModel::SectionRole).toString();
    bool passes = false;
    switch (filter_) {
    case LibraryFilter::all:
        passes = true;
        break;
    case LibraryFilter::nearby:
        passes =
            section == QLatin1String("local") || (section == QLatin1String("relation") &&
                                                  at.data(NetworkRowModel::HasMemberRole).toBool());
        break;
    case LibraryFilter::following:
        passes = section == QLatin1String("relation") &&
                 at.data(NetworkRowModel::HasFollowRole).toBool();
        break;
    case LibraryFilter::borrowers:
        passes = section == QLatin1String("borrower");
        break;
    }
    // The title is read only for rows the filter let through. With nearby and the search "lib", a
    // local row titled "My Library" stays, while a relation without a member is dropped whatever
    // its title.
    if (!passes || search_.isEmpty())
        return passes;
    return at.data(NetworkRowModel::TitleRole).toString().contains(search_, Qt::CaseInsensitive);
}

QString libraryFilterName(LibraryFilter filter)
{
    switch (filter) {
    case LibraryFilter::nearby:
        return QStringLiteral("nearby");
    case LibraryFilter::following:
        return QStringLiteral("following");
    case LibraryFilter::borrowers:
        return QStringLiteral("borrowers");
    case LibraryFilter::all:
        break;
    }
    return QStringLiteral("all");
}

LibraryFilter libraryFilterNamed(const QString& name)
{
    if (name == QLatin1String("nearby"))
        return LibraryFilter::nearby;
    if (name == QLatin1String("following"))
        return LibraryFilter::following;
    if (name == QLatin1String("borrowers"))
        return LibraryFilter::borrowers;
    // Matching is exact, so "Nearby" with a capital or an empty name also ends here.
    return LibraryFilter::all;
}

} // namespace vellumora
