#pragma once

#include "ui/devices/sync_review/pending_op_words.h"

#include <QAbstractListModel>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>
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
        ToneRole,
        EntityTypeRole,
        TimeRole,
        PayloadRole,
        FromRole,
        LabelRole,
        StateRole,
        HeadlineRole,
        SublineRole,
        ReasonRole,
        ReasonDetailRole,
        ChangesRole,
        HereLabelRole,
        IncomingLabelRole,
        GoesWithRole,
        ApproveLabelRole,
        RejectLabelRole,
        CanApproveRole,
        OperationWordRole
    };

    // The cards are worded as they are first read: a long queue costs only what is shown.
    void setOperations(std::vector<protocol::CorePendingReviewOp> operations, PendingOpWords words);
    int count() const { return int(operations_.size()); }
    const PendingOpCard& cardAt(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The badge's colour family of an operation text, compared exactly.
    static QString toneOf(const QString& operation);

signals:
    void countChanged();

private:
    std::vector<protocol::CorePendingReviewOp> operations_;
    std::optional<PendingOpWords> words_;
    mutable std::vector<std::optional<PendingOpCard>> cards_;
};

} // namespace vellumora
