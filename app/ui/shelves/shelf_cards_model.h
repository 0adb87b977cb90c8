#pragma once

#include <QAbstractListModel>
#include <QColor>
#include <QList>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <cstdint>

namespace vellumora {

// The cards of one level of the shelves tab, in the order of the shelf list.
class ShelfCardsModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the shelves tab")

public:
    enum Roles {
        TagIdRole = Qt::UserRole + 1,
        NameRole,
        HasChildrenRole,
        // Own books plus those of the direct sub-shelves.
        TotalRole,
        // "2 books": the shelf's own books.
        CountLineRole,
        ColorRole,
        // Text and icons on the card: white or a dark ink, whichever reads on its colour.
        InkRole,
        AccessibleNameRole,
        ViewAccessibleNameRole,
    };

    struct Card
    {
        std::int64_t tagId = 0;
        QString name;
        bool hasChildren = false;
        std::int64_t total = 0;
        QString countLine;
        QColor color;
        QColor ink;
        QString accessibleName;
        QString viewAccessibleName;
    };

    explicit ShelfCardsModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setCards(QList<Card> cards);
    const QList<Card>& cards() const { return cards_; }

private:
    QList<Card> cards_;
};

} // namespace vellumora
