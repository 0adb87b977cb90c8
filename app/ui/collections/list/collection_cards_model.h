#pragma once

#include "models/collections/collection_summary.h"

#include <QAbstractListModel>
#include <QList>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace vellumora {

// The cards of the collections tab, in the order the library lists its collections: each
// collection's name, its own counts of books and owned books, the covers its stack shows (none:
// the coloured placeholder, whose colour comes from the name) and what a screen reader
// announces ("name, n books").
class CollectionCardsModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the collections tab")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Roles {
        IdRole = Qt::UserRole + 1,
        NameRole,
        TotalRole,
        OwnedRole,
        CoversRole,
        PlaceholderColorRole,
        AccessibleRole,
    };

    // `booksLabel` gives the counted "n books" of the interface language.
    explicit CollectionCardsModel(std::function<QString(qint64)> booksLabel,
                                  QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setCollections(QList<CollectionSummary> summaries);
    // The texts follow a change of language.
    void retranslate();
    int count() const { return int(cards_.size()); }
    const CollectionSummary& at(int row) const { return cards_[row]; }

signals:
    void countChanged();

private:
    std::function<QString(qint64)> booksLabel_;
    QList<CollectionSummary> cards_;
};

} // namespace vellumora
