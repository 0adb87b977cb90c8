#pragma once

#include "models/books/tag.h"

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <cstdint>

namespace vellumora {

// The shelves of a picker as the rows of a list: the tree (built from one index of the children
// of each shelf) flattened to the rows that are shown, or the flat list when nested shelves are
// switched off. It holds no selection of its own: a tap is reported through toggled() and the
// owner hands the changed set back. Expansion is remembered by id for the model's life; while a
// search runs every node shows expanded, and only shelves that match or have a matching
// descendant are shown, with their ancestors.
class TagTreeModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the shelf picker")
    // "" while rows are shown, else the key of the empty state: "no_shelves_yet" or
    // "no_shelves_match".
    Q_PROPERTY(QString emptyKey READ emptyKey NOTIFY changed)
    Q_PROPERTY(bool searching READ searching NOTIFY changed)

public:
    enum Roles {
        TagIdRole = Qt::UserRole + 1,
        NameRole,
        // The name in three runs: the first occurrence of the search text is the middle one.
        BeforeMatchRole,
        MatchRole,
        AfterMatchRole,
        DepthRole,
        HasChildrenRole,
        ExpandedRole,
        SelectedRole,
        CountRole,
    };

    struct Row
    {
        int tagIndex = 0; // into tags()
        int depth = 0;
        bool hasChildren = false;
        bool expanded = false;
    };

    explicit TagTreeModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setTags(QList<Tag> tags);
    void setSelectedIds(QSet<std::int64_t> ids);
    // Trimmed by the caller; empty means no search.
    void setSearchQuery(QString query);
    void setHierarchical(bool hierarchical);

    const QList<Tag>& tags() const { return tags_; }
    const QList<Row>& rows() const { return rows_; }
    const QSet<std::int64_t>& expandedIds() const { return expanded_; }
    bool searching() const { return !query_.isEmpty(); }
    QString emptyKey() const;

    // Where the first occurrence of the query (letter case ignored) lies in `name`: start and
    // length, never past the end of the name; none without an occurrence.
    static std::optional<std::pair<int, int>> matchIn(const QString& name, const QString& query);

    // Does nothing while searching.
    Q_INVOKABLE void toggleExpansion(qint64 tagId);
    // A tap on a row: reports its shelf.
    Q_INVOKABLE void activate(int row);

signals:
    void changed();
    void toggled(const vellumora::Tag& tag);

private:
    void rebuild();
    void addTree(int index, int depth, QList<int>& path);
    bool subtreeMatches(int index, QList<int>& path);
    bool matches(int index) const;

    QList<Tag> tags_;
    QSet<std::int64_t> selected_;
    QString query_;
    QString queryLower_;
    bool hierarchical_ = true;
    QSet<std::int64_t> expanded_;

    // Index of the children of each shelf id, in list order; the roots are the shelves without a
    // parent.
    QHash<std::int64_t, QList<int>> childrenOf_;
    QList<int> roots_;
    // Per shelf: whether it or a descendant matches the search (-1: not yet known).
    QList<signed char> subtreeMatch_;
    QList<Row> rows_;
};

} // namespace vellumora
