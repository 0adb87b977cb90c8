/*
 * Keeps one page of log entries as rows of finished text. setEntries() does the wording and
 * formatting once per page, and data() then picks a field, working out only the tone and the
 * expanded state on each read. Which cards are expanded is stored by entry id, apart from the
 * rows, so a model reset does not lose it.
 */
#include "ui/devices/operation_log/operation_log_list_model.h"

#include "providers/devices/device_sync_texts.h"
#include "ui/devices/operation_log/operation_log_format.h"
#include "ui/devices/sync_review/pending_op_list_model.h"

namespace vellumora {

void OperationLogListModel::setEntries(const std::vector<protocol::CoreOperationLogEntry>& entries,
                                       const Translate& translate)
{
    // Rows may change only between this call and endResetModel(); attached views drop what they
    // read before and read again.
    beginResetModel();
    rows_.clear();
    rows_.reserve(entries.size());
    // The same word serves each row's label, so it is translated once.
    const QString statusLabel = translate(QStringLiteral("admin_log_status_word"));
    for (const auto& entry : entries) {
        Row row;
        row.id = entry.id;
        row.time = operation_log_format::time(QString::fromStdString(entry.createdAt));
        row.operation = QString::fromStdString(entry.operation);
        row.operationWord = device_sync_texts::operationWord(row.operation, translate);
        row.entityType = QString::fromStdString(entry.entityType);
        row.entityWord = device_sync_texts::entityWord(row.entityType, translate);
        // Both texts below start from the raw payload: entityLabel() parses it as JSON, while the
        // card gets the percent-decoded form.
        const std::optional<QString> payload =
            entry.payload ? std::optional(QString::fromStdString(*entry.payload)) : std::nullopt;
        row.entityLabel = operation_log_format::entityLabel(entry.entityId, payload);
        row.status = QString::fromStdString(entry.status);
        row.payload = payload ? operation_log_format::payload(*payload) : QString();
        // A missing error becomes empty text, as a missing payload does, so the view has no null
        // to handle.
        row.error = entry.errorMessage ? QString::fromStdString(*entry.errorMessage) : QString();
        // With the words "Insert", "Book", "status" and "applied" and entity id 42 this reads
        // "Insert Book #42, status applied".
        row.label = row.operationWord + QLatin1Char(' ') + row.entityWord + QLatin1Char(' ') +
                    row.entityLabel + QStringLiteral(", ") + statusLabel + QLatin1Char(' ') +
                    device_sync_texts::statusWord(row.status, translate);
        rows_.push_back(std::move(row));
    }
    endResetModel();
    // Follows the reset, so a listener that reads the count gets the new one.
    emit countChanged();
}

void OperationLogListModel::toggleExpanded(int id)
{
    // remove() returns whether the id was in the set, so one call both tests and collapses; only
    // an id that was absent is inserted.
    if (!expanded_.remove(id))
        expanded_.insert(id);
    // Only ExpandedRole is announced, so the view need not read the card's texts again. An id that
    // is not on this page changes the set without a signal.
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        if (rows_[i].id == id) {
            const QModelIndex at = index(int(i));
            emit dataChanged(at, at, {ExpandedRole});
        }
    }
}

int OperationLogListModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant OperationLogListModel::data(const QModelIndex& index, int role) const
{
    // An index kept from a longer page may point past the end and gets an empty value.
    if (!index.isValid() || std::size_t(index.row()) >= rows_.size())
        return {};
    const Row& row = rows_[std::size_t(index.row())];
    switch (role) {
    case IdRole:
        return row.id;
    case TimeRole:
        return row.time;
    case OperationRole:
        return row.operation;
    case ToneRole:
        // Taken from PendingOpListModel, so an operation has the same tone in both lists.
        return PendingOpListModel::toneOf(row.operation);
    case EntityTypeRole:
        return row.entityType;
    case EntityLabelRole:
        return row.entityLabel;
    case StatusRole:
        return row.status;
    case PayloadRole:
        return row.payload;
    case ErrorRole:
        return row.error;
    case ExpandedRole:
        // Looked up by entry id, not by row, so the state follows an entry that moves to another
        // row.
        return expanded_.contains(row.id);
    case LabelRole:
        return row.label;
    case OperationWordRole:
        return row.operationWord;
    case EntityWordRole:
        return row.entityWord;
    default:
        return {};
    }
}

QHash<int, QByteArray> OperationLogListModel::roleNames() const
{
    // QML delegates bind to these names as text, so a rename here must be made there too; the
    // compiler will not notice. "entryId" is the value toggleExpanded() takes.
    return {{IdRole, "entryId"},
            {TimeRole, "time"},
            {OperationRole, "operation"},
            {ToneRole, "tone"},
            {EntityTypeRole, "entityType"},
            {EntityLabelRole, "entityLabel"},
            {StatusRole, "status"},
            {PayloadRole, "payload"},
            {ErrorRole, "errorText"},
            {ExpandedRole, "expanded"},
            {LabelRole, "accessibleLabel"},
            {OperationWordRole, "operationWord"},
            {EntityWordRole, "entityWord"}};
}

} // namespace vellumora
