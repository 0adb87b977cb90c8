#pragma once

#include "providers/statistics/catalogue_figures.h"
#include "utils/locale/language_tags.h"

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace vellumora {

// Every collection with its completion, as the statistics tab lists them (highest completion
// first). A model, so that a thousand collections stay virtual in the view.
class CollectionProgressModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the statistics controller")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Roles {
        NameRole = Qt::UserRole + 1,
        // "owned / total", as the interface language writes numbers.
        CountsRole,
        // The bar's fill, 0 to 1 (more than complete fills it).
        FillRole,
        // Whole percent, as the interface language writes it.
        PercentRole,
        CompleteRole,
        // The read books' line, empty when none is read.
        ReadLineRole,
    };

    explicit CollectionProgressModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}

    // `readLine` holds "%1" for a collection's read books; numbers are written as `locale`
    // writes them. The same rows again change nothing.
    void setRows(QList<CollectionProgress> rows, QString readLine, AppLocale locale = {"en", {}});
    int count() const { return int(rows_.size()); }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    QList<CollectionProgress> rows_;
    QString readLine_;
    AppLocale locale_{QStringLiteral("en"), {}};
};

} // namespace vellumora
