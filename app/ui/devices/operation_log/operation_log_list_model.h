#pragma once

#include "protocol/records/operation_log_records.h"
#include "ui/elements/lists/row_list_model.h"

#include <QSet>
#include <QString>

#include <functional>

#include <vector>

namespace vellumora {

// One page of the operation log as the log screen's cards show it, texts ready; which cards are
// expanded is the view's own state and survives a new page only for entries still on it.
class OperationLogListModel : public CountedListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the operation log's controller")

public:
    enum Roles {
        IdRole = Qt::UserRole + 1,
        TimeRole,
        OperationRole,
        ToneRole,
        EntityTypeRole,
        EntityLabelRole,
        StatusRole,
        PayloadRole,
        ErrorRole,
        ExpandedRole,
        LabelRole,
        OperationWordRole,
        EntityWordRole
    };

    using Translate = std::function<QString(const QString& key)>;

    // The operation, type and status of each entry are worded by `translate`, as is the "status"
    // of the card's spoken label.
    void setEntries(const std::vector<protocol::CoreOperationLogEntry>& entries,
                    const Translate& translate);
    void toggleExpanded(int id);
    bool isExpanded(int id) const { return expanded_.contains(id); }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    struct Row
    {
        int id = 0;
        QString time, operation, operationWord, entityType, entityWord, entityLabel, status,
            payload, error, label;
    };
    std::vector<Row> rows_;
    QSet<int> expanded_;
};

} // namespace vellumora
