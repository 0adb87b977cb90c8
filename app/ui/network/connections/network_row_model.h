#pragma once

#include <QAbstractListModel>
#include <QColor>
#include <QConcatenateTablesProxyModel>
#include <QSortFilterProxyModel>
#include <QString>

#include <vector>

namespace vellumora {

// One row of the my-network list, ready to show: an installation on the local network, a linked
// library or a borrower contact.
struct NetworkRow
{
    QString section; // "local", "relation", "borrower"
    QString key;     // host_port, node id, contact id: the row's object name suffix
    QString title;
    QString subtitle; // the peer's caption, or the installation's device name
    QString initial;
    QColor accent;
    QString kindLabelKey;
    QString mark; // reachability: "online", "relay", "offline", "probing"
    QString avatarUrl;
    bool hubBadge = false;
    bool stale = false;
    bool hasMember = false;
    bool hasFollow = false;

    bool operator==(const NetworkRow&) const = default;
};

// The rows of one section. A new list with the same rows in the same order changes only the rows
// whose values differ; anything else resets the model.
class NetworkRowModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Role {
        SectionRole = Qt::UserRole + 1,
        GroupRole,
        KeyRole,
        TitleRole,
        SubtitleRole,
        InitialRole,
        AccentRole,
        KindLabelRole,
        MarkRole,
        AvatarUrlRole,
        HubBadgeRole,
        StaleRole,
        HasMemberRole,
        HasFollowRole,
    };

    using QAbstractListModel::QAbstractListModel;

    void setRows(std::vector<NetworkRow> rows);
    // One row changed in place (its key stays).
    void setRow(int row, NetworkRow value);
    const std::vector<NetworkRow>& rows() const { return rows_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    std::vector<NetworkRow> rows_;
};

// What the list lets through: a filter of the sections and a search in the titles.
enum class LibraryFilter { all, nearby, following, borrowers };

// The sections one after the other, with the rows' role names (the concatenation alone has only
// Qt's own).
class NetworkSectionsModel : public QConcatenateTablesProxyModel
{
    Q_OBJECT

public:
    using QConcatenateTablesProxyModel::QConcatenateTablesProxyModel;
    QHash<int, QByteArray> roleNames() const override;
};

// The three sections one after the other (local installations, linked libraries, borrowers),
// narrowed by the filter and the search, in that order.
class NetworkListProxy : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    NetworkListProxy(NetworkRowModel& local, NetworkRowModel& relations, NetworkRowModel& borrowers,
                     QObject* parent = nullptr);

    void setFilter(LibraryFilter filter);
    void setSearch(const QString& text);
    LibraryFilter filter() const { return filter_; }
    // Rows of a section shown now.
    int shownCount(const QString& section) const;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    NetworkSectionsModel sections_;
    LibraryFilter filter_ = LibraryFilter::all;
    QString search_;
};

// "all", "nearby", "following", "borrowers"; unknown names read as all.
QString libraryFilterName(LibraryFilter filter);
LibraryFilter libraryFilterNamed(const QString& name);

} // namespace vellumora
