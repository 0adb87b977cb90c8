// What the user does from the my-network list: open a row, connect an installation found on the
// local network, delete a borrower, and the actions of a library's card.

#include "ui/network/connections/my_network_controller.h"

#include "data/repositories/contact_repository.h"
#include "providers/hub_directory_provider.h"
#include "providers/network/peer_sync.h"
#include "providers/network/relation_card.h"
#include "services/api/api_service.h"
#include "ui/catalogue/view_prompts.h"
#include "ui/elements/sheets/snack_bar_host.h"
#include "utils/async/detached.h"
#include "utils/debug_log.h"
#include "utils/locale/label_text.h"

namespace vellumora {

namespace {

// The id is what the prompt hands back and `showRelationActions()` compares. The label is an
// untranslated key, unlike the finished texts of `deleteQuestion()`.
QVariantMap actionEntry(const char* id, const char* labelKey, const char* icon, bool destructive)
{
    return {{QStringLiteral("id"), QString::fromLatin1(id)},
            {QStringLiteral("labelKey"), QString::fromLatin1(labelKey)},
            {QStringLiteral("icon"), QString::fromLatin1(icon)},
            {QStringLiteral("destructive"), destructive}};
}

} // namespace

// Shared by deleting a borrower and disconnecting a library. If "confirm_delete" reads "Delete",
// the name "Anna" gives "Delete Anna?".
QVariantMap MyNetworkController::deleteQuestion(const QString& name) const
{
    return {{QStringLiteral("title"), text("delete_contact_title")},
            {QStringLiteral("message"), text("confirm_delete") + QLatin1Char(' ') + name + '?'},
            {QStringLiteral("confirm"), text("delete_contact_btn")}};
}

// The section decides what the key means: host and port for "local" (host "shelf" and port 8000
// make "shelf_8000"), the node id for "relation", and the decimal member id for anything else. A
// key that matches no current row does nothing.
void MyNetworkController::openRow(const QString& section, const QString& key)
{
    if (!deps_.push)
        return;
    if (section == QLatin1String("local")) {
        for (const DiscoveredPeer& peer : lists_.localPeers) {
            if (peer.host + QLatin1Char('_') + QString::number(peer.port) != key)
                continue;
            // The catalogue is browsed at that address without a saved peer.
            const QVariantMap extra{{QStringLiteral("id"), qint64(0)},
                                    {QStringLiteral("name"), peer.name},
                                    {QStringLiteral("url"), installationUrl(peer)},
                                    {QStringLiteral("hasRelayCredentials"), false},
                                    {QStringLiteral("nodeId"),
                                     peer.libraryId ? QVariant(*peer.libraryId) : QVariant()}};
            runDetached(deps_.push(QStringLiteral("/peers/0/books"), extra));
            return;
        }
        return;
    }
    if (section == QLatin1String("relation")) {
        if (const auto relation = relationWith(key))
            runDetached(openRelation(*relation));
        return;
    }
    for (const NetworkMember& member : lists_.borrowers) {
        if (QString::number(member.id()) != key)
            continue;
        runDetached(deps_.push(QStringLiteral("/contacts/%1?isNetwork=false").arg(member.id()),
                               QVariant::fromValue(member.toContact())));
        return;
    }
}

// The relation is taken by value, so it lives in the frame for as long as the opened page is
// awaited.
QCoro::Task<void> MyNetworkController::openRelation(LibraryRelation relation)
{
    RelationRoute route = relationTapRoute(relation);
    co_await openRoute(std::move(route), relation.nodeId());
}

QCoro::Task<void> MyNetworkController::openRoute(RelationRoute route, QString nodeId)
{
    QPointer self(this);
    // The wait ends with the page's result; any result other than "deleted" leaves the list
    // untouched.
    const QVariant result = co_await deps_.push(std::move(route.location), std::move(route.extra));
    // The details page ends with "deleted" once the library is gone.
    if (self && result.toString() == QLatin1String("deleted"))
        removeRelation(nodeId);
}

void MyNetworkController::connectLocal(const QString& key)
{
    runDetached(connectLocalPeer(key));
}

QCoro::Task<void> MyNetworkController::connectLocalPeer(QString key)
{
    QPointer self(this);
    // A copy, because the lists may be replaced while the connection is awaited.
    std::optional<DiscoveredPeer> found;
    for (const DiscoveredPeer& peer : lists_.localPeers)
        if (peer.host + QLatin1Char('_') + QString::number(peer.port) == key)
            found = peer;
    if (!found)
        co_return;
    ApiService::PeerConnection connection;
    connection.name = found->name;
    connection.url = installationUrl(*found);
    connection.libraryUuid = found->libraryId;
    connection.ed25519PublicKey = found->ed25519PublicKey;
    connection.x25519PublicKey = found->x25519PublicKey;
    QString failure;
    bool keyChanged = false;
    try {
        const ApiResponse reply = co_await deps_.api.connectPeer(connection);
        if (!self)
            co_return;
        // A missing status counts as failure, like 400 and above: 200 and 302 pass, 400 goes on to
        // the error message. Success shows no message; the reloaded list is the answer.
        if (reply.statusCode && *reply.statusCode <= 399) {
            co_await loadAll();
            co_return;
        }
        // Both the 409 and the error word must match, so a conflict of another kind gets the
        // general message. The object check comes first because `value()` works only on a JSON
        // object.
        keyChanged = reply.hasStatus(409) && reply.data.is_object() &&
                     reply.data.value("error", std::string()) == "peer_key_changed";
        failure = peerReplyError(reply);
    } catch (const std::exception& e) {
        // Kept as text so that an exception and a refused reply end in the same message below.
        failure = QString::fromUtf8(e.what());
    }
    if (!self)
        co_return;
    // A changed key has its own message, without the failure detail.
    if (keyChanged)
        deps_.snackBars.error(text("peer_key_changed"));
    else
        deps_.snackBars.error(
            withFailureDetail(text(LabelText::kKey), text("connection_error"), failure));
}

void MyNetworkController::deleteBorrower(const QString& key)
{
    bool ok = false;
    const qint64 id = key.toLongLong(&ok);
    // A failed conversion gives 0, so without this test the key "abc" would be taken for contact
    // 0.
    if (ok)
        runDetached(deleteContact(id));
}

QCoro::Task<void> MyNetworkController::deleteContact(std::int64_t contactId)
{
    QPointer self(this);
    // Copied out of the list, and needed for the name in the question. An id that is no longer
    // listed ends here without asking.
    std::optional<NetworkMember> member;
    for (const NetworkMember& borrower : lists_.borrowers)
        if (borrower.id() == contactId)
            member = borrower;
    if (!member)
        co_return;
    // Named before the co_await: GCC 12 mishandles braced temporaries across a suspension.
    const QVariantMap question = deleteQuestion(member->displayName());
    const auto confirmed = co_await prompts_->ask(QStringLiteral("confirmDelete"), question);
    // A dismissed prompt gives no value and a refusal gives false; both leave the contact in
    // place.
    if (!self || !confirmed || !confirmed->toBool())
        co_return;
    // Set only after the deletion has returned, so a failure is logged but neither reported as
    // success nor followed by a reload.
    bool deleted = false;
    try {
        co_await deps_.contacts.deleteContact(contactId);
        deleted = true;
    } catch (const std::exception& e) {
        logging::log(QStringLiteral("Error deleting contact: ") + QString::fromUtf8(e.what()));
    }
    if (!self || !deleted)
        co_return;
    deps_.snackBars.success(text("contact_deleted"));
    co_await loadAll();
}

void MyNetworkController::openRelationActions(const QString& nodeId)
{
    runDetached(showRelationActions(nodeId));
}

// Offers just the actions that fit the relation, then runs the chosen one. Each prompt is a wait,
// so `self` is checked again after it.
QCoro::Task<void> MyNetworkController::showRelationActions(QString nodeId)
{
    QPointer self(this);
    const auto relation = relationWith(nodeId);
    if (!relation)
        co_return;
    const auto& member = relation->member();
    // Syncing needs an address, which only a saved member can have.
    const bool hasUrl = member && member->url() && !member->url()->isEmpty();
    QVariantList entries;
    // The detail page comes with its own screen; until then the entry is left out.
    if (!deps_.screenBuilt || deps_.screenBuilt(QStringLiteral("PeerDetailScreen")))
        entries.append(actionEntry("view_profile", "view_profile", "person", false));
    if (hasUrl)
        entries.append(actionEntry("sync", "tooltip_sync", "sync", false));
    // The follow and the member are looked at separately, as a relation may have one without the
    // other. A followed library with no member offers "unfollow" but neither "sync" nor
    // "disconnect"; a request still pending cannot be unfollowed here.
    if (relation->follow() && !relation->followPending())
        entries.append(actionEntry("unfollow", "lib_unfollow", "bookmark_remove", true));
    if (member)
        entries.append(actionEntry("disconnect", "delete_contact_title", "link_off", true));
    // Happens for a library with only a pending request while the detail screen is left out: a
    // sheet with no entries is not opened.
    if (entries.isEmpty())
        co_return;
    const QVariantMap sheet{{QStringLiteral("title"), relation->name()},
                            {QStringLiteral("entries"), entries}};
    const auto chosen = co_await prompts_->ask(QStringLiteral("relationActions"), sheet);
    if (!self || !chosen)
        co_return;
    const QString action = chosen->toString();
    if (action == QLatin1String("view_profile")) {
        RelationRoute route = relationDetailsRoute(*relation);
        co_await openRoute(std::move(route), nodeId);
    } else if (action == QLatin1String("sync") && hasUrl) {
        // The branch tests `hasUrl` again because this dereference depends on it, whatever id the
        // prompt returned.
        co_await syncRelation(*member->url());
    } else if (action == QLatin1String("unfollow")) {
        // Unfollowing asks no second question, unlike disconnecting, and the row goes at once
        // instead of waiting for the reply.
        removeRelation(nodeId);
        if (directory_)
            runDetached(directory_->unfollow(nodeId));
    } else if (action == QLatin1String("disconnect") && member) {
        const QVariantMap question = deleteQuestion(relation->name());
        // The second prompt suspends again, so the controller must be checked anew before the row
        // is removed.
        const auto confirmed = co_await prompts_->ask(QStringLiteral("confirmDelete"), question);
        if (!self || !confirmed || !confirmed->toBool())
            co_return;
        removeRelation(nodeId);
        // The list is keyed by node id, but the peer is deleted by its member id.
        runDetached(deps_.api.deletePeer(member->id()));
    }
}

// Reports only whether the sync got started, not how it ends; a failed start is a warning that
// carries the failure text.
QCoro::Task<void> MyNetworkController::syncRelation(QString url)
{
    QPointer self(this);
    const PeerSyncOutcome outcome = co_await syncPeerAt(deps_.api, std::move(url));
    if (!self)
        co_return;
    if (outcome.started)
        deps_.snackBars.info(text("sync_started"));
    else
        deps_.snackBars.warning(
            withFailureDetail(text(LabelText::kKey), text("sync_failed"), outcome.failure));
}

void MyNetworkController::openStaleConnection(const QString& nodeId)
{
    runDetached(showStaleDialog(nodeId));
}

QCoro::Task<void> MyNetworkController::showStaleDialog(QString nodeId)
{
    QPointer self(this);
    const auto relation = relationWith(nodeId);
    if (!relation)
        co_return;
    QString body = text("stale_connection_dialog_body");
    // The placeholder is replaced by hand, since `QString::arg()` knows "%1" but not "%s". With
    // the name "Oak", "Scan %s again" becomes "Scan Oak again". Only the first one is replaced,
    // and a text without it stays as it is.
    if (const int at = body.indexOf(QLatin1String("%s")); at >= 0)
        body.replace(at, 2, relation->name());
    const QVariantMap dialog{{QStringLiteral("title"), text("stale_connection_dialog_title")},
                             {QStringLiteral("message"), body},
                             {QStringLiteral("close"), text("close")},
                             {QStringLiteral("confirm"), text("scan_qr_code")}};
    const auto answer = co_await prompts_->ask(QStringLiteral("staleConnection"), dialog);
    // No answer or a false one ends here. `self` is tested first, because `deps_` belongs to the
    // controller.
    if (!self || !answer || !answer->toBool() || !deps_.push)
        co_return;
    // Detached because the result of the scan page is not used here, unlike in `openRoute()`.
    runDetached(deps_.push(QStringLiteral("/scan-qr"), {}));
}

} // namespace vellumora
