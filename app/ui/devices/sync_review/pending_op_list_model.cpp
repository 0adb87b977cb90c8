#include "ui/devices/sync_review/pending_op_list_model.h"

#include "providers/devices/device_sync_texts.h"

namespace vellumora {

namespace texts = device_sync_texts;

void PendingOpListModel::setOperations(const std::vector<protocol::CorePendingReviewOp>& operations,
                                       const QString& fromText)
{
    beginResetModel();
    ops_ = operations;
    from_ = fromText;
    endResetModel();
    emit countChanged();
}

QString PendingOpListModel::toneOf(const QString& operation)
{
    if (operation == QLatin1String("INSERT"))
        return QStringLiteral("green");
    if (operation == QLatin1String("UPDATE"))
        return QStringLiteral("blue");
    if (operation == QLatin1String("DELETE"))
        return QStringLiteral("red");
    return QStringLiteral("grey");
}

int PendingOpListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(ops_.size());
}

QVariant PendingOpListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || std::size_t(index.row()) >= ops_.size())
        return {};
    const protocol::CorePendingReviewOp& op = ops_[std::size_t(index.row())];
    const QString operation = QString::fromStdString(op.operation);
    const QString entityType = QString::fromStdString(op.entityType);
    const QString from =
        from_ + QLatin1Char(' ') + texts::source(QString::fromStdString(op.source));
    switch (role) {
    case IdRole:
        return op.id;
    case OperationRole:
        return operation;
    case ToneRole:
        return toneOf(operation);
    case EntityTypeRole:
        return entityType;
    case EntityIdRole:
        return QStringLiteral("#%1").arg(op.entityId);
    case TimeRole:
        return texts::clockTime(QString::fromStdString(op.createdAt));
    case PayloadRole:
        return op.payload ? texts::payloadSummary(QString::fromStdString(*op.payload)) : QString();
    case FromRole:
        return from;
    case LabelRole:
        return operation + QLatin1Char(' ') + entityType + QStringLiteral(" #") +
               QString::number(op.entityId) + QStringLiteral(", ") + from;
    default:
        return {};
    }
}

QHash<int, QByteArray> PendingOpListModel::roleNames() const
{
    return {{IdRole, "opId"},
            {OperationRole, "operation"},
            {ToneRole, "tone"},
            {EntityTypeRole, "entityType"},
            {EntityIdRole, "entityId"},
            {TimeRole, "time"},
            {PayloadRole, "payload"},
            {FromRole, "fromText"},
            {LabelRole, "accessibleLabel"}};
}

} // namespace vellumora
