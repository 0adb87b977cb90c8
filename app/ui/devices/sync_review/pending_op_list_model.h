#pragma once

#include "protocol/records/device_records.h"

#include <QAbstractListModel>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <vector>

namespace vellumora {

// The operations waiting for review as the review page's cards show them, texts ready.
class PendingOpListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the review page's controller")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Roles {
        IdRole = Qt::UserRole + 1,
        OperationRole,
        // "green", "blue", "red" or "grey": the badge's colour family.
        ToneRole,
        EntityTypeRole,
        EntityIdRole,
        TimeRole,
        PayloadRole,
        FromRole,
        LabelRole
    };

    // `fromText` is the translated "sync_review_from".
    void setOperations(const std::vector<protocol::CorePendingReviewOp>& operations,
                       const QString& fromText);
    int count() const { return int(ops_.size()); }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The badge's colour family of an operation text, compared exactly.
    static QString toneOf(const QString& operation);

signals:
    void countChanged();

private:
    std::vector<protocol::CorePendingReviewOp> ops_;
    QString from_;
};

} // namespace vellumora
