/*
 * Feeds a list view with operations to review, working out each row's texts on demand.
 * setOperations() replaces operations, words and cached cards in one model reset. data() checks
 * the index, gets the row's card from cardAt() and picks one field by role. A card is built on the
 * first request and kept until the next setOperations(), so the three members have to change
 * together.
 */
#include "ui/devices/sync_review/pending_op_list_model.h"

namespace vellumora {

void PendingOpListModel::setOperations(std::vector<protocol::CorePendingReviewOp> operations,
                                       PendingOpWords words)
{
    // Inside the reset the members briefly disagree, with new operations beside old cards.
    // countChanged() follows only when they match again.
    beginResetModel();
    operations_ = std::move(operations);
    words_.emplace(std::move(words));
    // One empty slot per operation; this also drops the former list's cards, which would otherwise
    // appear at the same rows.
    cards_.assign(operations_.size(), std::nullopt);
    endResetModel();
    emit countChanged();
}

// Fills the cache although it is const. at() throws for a row out of range, which also covers the
// unchecked operations_ lookup, as both have the same length.
const PendingOpCard& PendingOpListModel::cardAt(int row) const
{
    auto& card = cards_.at(std::size_t(row));
    if (!card)
        card = words_->card(operations_[std::size_t(row)]);
    return *card;
}

// The match is exact and case-sensitive: "insert" gives "grey".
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
    // The list is flat, so a valid parent, being a row, has no children.
    return parent.isValid() ? 0 : int(operations_.size());
}

QVariant PendingOpListModel::data(const QModelIndex& index, int role) const
{
    // A valid index has no negative row, so only the upper bound is tested. Before the first
    // setOperations() this returns early and words_ is not touched.
    if (!index.isValid() || std::size_t(index.row()) >= operations_.size())
        return {};
    const PendingOpCard& card = cardAt(index.row());
    switch (role) {
    case IdRole:
        return card.id;
    case OperationRole:
        return card.operation;
    case ToneRole:
        return card.tone;
    case EntityTypeRole:
        return card.typeLabel;
    case TimeRole:
        return card.time;
    case PayloadRole:
        return card.payload;
    case FromRole:
        return card.fromText;
    case LabelRole:
        return card.accessibleLabel;
    case StateRole:
        return card.state;
    case HeadlineRole:
        return card.headline;
    case SublineRole:
        return card.subline;
    case ReasonRole:
        return card.reason;
    case ReasonDetailRole:
        return card.reasonDetail;
    case ChangesRole:
        return card.changes;
    case HereLabelRole:
        return card.hereLabel;
    case IncomingLabelRole:
        return card.incomingLabel;
    case GoesWithRole:
        return card.goesWith;
    case ApproveLabelRole:
        return card.approveLabel;
    case RejectLabelRole:
        return card.rejectLabel;
    case CanApproveRole:
        return card.canApprove;
    case OperationWordRole:
        return card.operationWord;
    default:
        return {};
    }
}

// Delegates use these names, some unlike their enumerator: StateRole is "reviewState" and
// LabelRole "accessibleLabel".
QHash<int, QByteArray> PendingOpListModel::roleNames() const
{
    return {{IdRole, "opId"},
            {OperationRole, "operation"},
            {OperationWordRole, "operationWord"},
            {ToneRole, "tone"},
            {EntityTypeRole, "entityType"},
            {TimeRole, "time"},
            {PayloadRole, "payload"},
            {FromRole, "fromText"},
            {LabelRole, "accessibleLabel"},
            {StateRole, "reviewState"},
            {HeadlineRole, "headline"},
            {SublineRole, "subline"},
            {ReasonRole, "reason"},
            {ReasonDetailRole, "reasonDetail"},
            {ChangesRole, "changes"},
            {HereLabelRole, "hereLabel"},
            {IncomingLabelRole, "incomingLabel"},
            {GoesWithRole, "goesWith"},
            {ApproveLabelRole, "approveLabel"},
            {RejectLabelRole, "rejectLabel"},
            {CanApproveRole, "canApprove"}};
}

} // namespace vellumora
