#pragma once

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace vellumora {

class ShelfBooks;

// The shelf view's rows: the shown books' spines flowing left to right into rows as wide as the
// shelf, computed in one pass over the books whenever the width or the books change (books added
// at the end only redo the last row). Only the rows on screen build their spines, and no rows are
// made before a shelf has given its width.
class ShelfRowsModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Shelf rows are made by their screen")
    Q_PROPERTY(qreal availableWidth READ availableWidth WRITE setAvailableWidth NOTIFY
                   availableWidthChanged)

public:
    enum Roles { SpinesRole = Qt::UserRole + 1, RowHeightRole };

    // The space a spine takes: its width and a side space (5 for a new book, 3 otherwise) on
    // each side; and its height.
    struct Slot
    {
        int width = 0;
        int height = 0;
    };
    struct Row
    {
        int first = 0;
        int count = 0;
        int height = 0;
        bool operator==(const Row&) const = default;
    };
    // At least one spine per row; a spine wider than the shelf has a row of its own.
    static std::vector<Row> breakRows(const std::vector<Slot>& spaces, qreal availableWidth);

    explicit ShelfRowsModel(ShelfBooks& books, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    qreal availableWidth() const { return availableWidth_; }
    void setAvailableWidth(qreal width);
    const std::vector<Row>& rows() const { return rows_; }

signals:
    void availableWidthChanged();

private:
    void rebuild();
    // Books were added after the last one: the last row is broken again with them.
    void extend(int first);
    Slot slotAt(int bookRow) const;

    ShelfBooks& books_;
    qreal availableWidth_ = 0;
    std::vector<Row> rows_;
};

} // namespace vellumora
