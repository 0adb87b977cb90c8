/*
 * Mirrors the pending follow requests of the hub directory as a list model and sends the user's
 * answers to them. Each change of the provider rebuilds the tiles, but the model is reset only
 * when they differ from those shown. An answer looks its request up again by id and passes the
 * decision to the provider. It removes no tile itself: that happens when the provider announces a
 * list without the request.
 */
#include "ui/network/connections/hub_requests_list.h"

#include "providers/hub_directory_provider.h"
#include "utils/async/detached.h"

namespace vellumora {

HubRequestsList::HubRequestsList(HubDirectoryProvider& directory, QObject* parent)
    : QAbstractListModel(parent), directory_(&directory)
{
    connect(&directory, &HubDirectoryProvider::changed, this, &HubRequestsList::rebuild);
    // The signal tells only of later changes, so requests already known are taken over here.
    rebuild();
}

void HubRequestsList::rebuild()
{
    if (!directory_)
        return;
    std::vector<Tile> tiles;
    for (const HubFollow& request : directory_->pendingRequests()) {
        Tile tile{.id = request.id()};
        // The name sent with the request wins, then the directory's name, then the node id. With
        // neither name, node "n42" gives the text "n42", `isNodeId` true and the initial "N".
        std::optional<QString> name = request.followerDisplayName();
        if (!name || name->isEmpty())
            name = directory_->displayNameFor(request.followerNodeId());
        tile.isNodeId = !name || name->isEmpty();
        tile.text = tile.isNodeId ? request.followerNodeId() : *name;
        tile.initial = tile.text.isEmpty() ? QStringLiteral("?") : tile.text.left(1).toUpper();
        tiles.push_back(std::move(tile));
    }
    // The provider also signals changes that leave the requests alone; a reset for those would
    // make views rebuild their delegates for nothing.
    if (tiles == tiles_)
        return;
    // Compared before the move below, which replaces the old tiles.
    const bool countChanges = tiles.size() != tiles_.size();
    beginResetModel();
    tiles_ = std::move(tiles);
    endResetModel();
    if (countChanges)
        emit countChanged();
}

std::optional<HubFollow> HubRequestsList::requestWith(std::int64_t followId) const
{
    if (!directory_)
        return std::nullopt;
    for (const HubFollow& request : directory_->pendingRequests())
        if (request.id() == followId)
            return request;
    return std::nullopt;
}

void HubRequestsList::approve(qint64 followId)
{
    runDetached(answer(followId, QStringLiteral("approve")));
}

void HubRequestsList::reject(qint64 followId)
{
    runDetached(answer(followId, QStringLiteral("reject")));
}

void HubRequestsList::block(qint64 followId)
{
    runDetached(answer(followId, QStringLiteral("block")));
}

QCoro::Task<bool> HubRequestsList::answer(std::int64_t followId, QString decision)
{
    // Kept in the coroutine frame with the request: after the first co_await no member is used, so
    // an answer can finish even when this list is gone.
    QPointer<HubDirectoryProvider> directory = directory_;
    const auto request = requestWith(followId);
    if (!directory || !request)
        co_return false;
    std::optional<QString> sealed;
    const auto key = request->followerX25519PublicKey();
    // Rejecting and blocking never seal the contact, so `sealed` stays empty for them.
    if (decision == QLatin1String("approve") && key && !key->isEmpty()) {
        sealed = co_await directory->sealContactFor(*key);
        if (!directory)
            co_return false;
    }
    const bool answered = co_await directory->resolveFollow(followId, decision, sealed);
    co_return answered;
}

int HubRequestsList::rowCount(const QModelIndex& parent) const
{
    // A flat list: a valid parent is a tile, and tiles have no children.
    return parent.isValid() ? 0 : int(tiles_.size());
}

QVariant HubRequestsList::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(tiles_.size()))
        return {};
    const Tile& tile = tiles_[std::size_t(index.row())];
    switch (role) {
    case IdRole:
        return qint64(tile.id);
    case TextRole:
        return tile.text;
    case IsNodeIdRole:
        return tile.isNodeId;
    case InitialRole:
        return tile.initial;
    default:
        return {};
    }
}

QHash<int, QByteArray> HubRequestsList::roleNames() const
{
    // QML delegates bind to these names, so renaming one here means renaming it there.
    return {{IdRole, "followId"},
            {TextRole, "label"},
            {IsNodeIdRole, "isNodeId"},
            {InitialRole, "initial"}};
}

} // namespace vellumora
