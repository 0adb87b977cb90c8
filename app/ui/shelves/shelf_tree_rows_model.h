#pragma once

#include "models/books/tag.h"

#include <QAbstractListModel>
#include <QList>
#include <QtQml/qqmlregistration.h>

#include <cstdint>

namespace vellumora {

// The shelf manager's tree, always fully expanded: each root shelf in list order followed by
// its subtree, every row with its depth and the books of the shelf and of everything below it.
class ShelfTreeRowsModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the shelf manager")

public:
    enum Roles {
        TagIdRole = Qt::UserRole + 1,
        NameRole,
        DepthRole,
        HasChildrenRole,
        ShownCountRole,
    };

    struct Row
    {
        int tagIndex = 0; // into the shelf list
        int depth = 0;
        bool hasChildren = false;
        std::int64_t shownCount = 0;
    };

    explicit ShelfTreeRowsModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setTags(QList<Tag> tags);
    const QList<Tag>& tags() const { return tags_; }
    const QList<Row>& rows() const { return rows_; }

    // The rows of a flat list, built from one index of the children of each shelf. A shelf's
    // count adds its descendants' (a name-only entry, id below 1, is left out with its subtree);
    // a shelf reached twice through broken parent links is shown and counted once.
    static QList<Row> build(const QList<Tag>& tags);
    // Every shelf's count with its descendants', by position in the list, in one pass.
    static QList<std::int64_t> aggregatedCounts(const QList<Tag>& tags);

private:
    QList<Tag> tags_;
    QList<Row> rows_;
};

} // namespace vellumora
