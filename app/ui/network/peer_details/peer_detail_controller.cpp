/*
 * Presents one library relation and runs the actions offered on it. What the view shows is worked
 * out on demand from relation_, contactInfo_ and hubProfile_, and changed() is emitted after one
 * of them is replaced. open() reads the hub's side once, and runAction() starts the coroutine that
 * matches an action's id. Unfollowing and deleting set leaving_, after which goBack() and further
 * actions are ignored, since those flows close the page themselves. Coroutines that use members
 * after an await first check through a QPointer that the controller still exists.
 */
#include "ui/network/peer_details/peer_detail_controller.h"
#include "providers/network/safe_website_url.h"

#include "providers/hub_directory_provider.h"
#include "providers/network/contact_unsealer.h"
#include "providers/network/peer_sync.h"
#include "providers/network/relation_card.h"
#include "services/api/api_request_error.h"
#include "services/api/api_service.h"
#include "services/bridge/ffi_service.h"
#include "ui/catalogue/view_prompts.h"
#include "ui/elements/sheets/snack_bar_host.h"
#include "ui/network/peer_library/peer_library_texts.h"
#include "utils/async/detached.h"
#include "utils/locale/display_format.h"
#include "utils/locale/label_text.h"

#include <QClipboard>
#include <QDateTime>
#include <QGuiApplication>
#include <QLocale>

namespace vellumora {

namespace {

constexpr int kNodeIdWhole = 16;
constexpr int kNodeIdEnd = 8;
constexpr int kDetailAvatarSize = 96;

// The map keys set by this builder and the next two are the names the view reads, so they must
// change together with it. Label keys are passed on untranslated.
QVariantMap detailChip(const char* objectName, const char* icon, const char* labelKey)
{
    return {{QStringLiteral("objectName"), QString::fromLatin1(objectName)},
            {QStringLiteral("icon"), QString::fromLatin1(icon)},
            {QStringLiteral("labelKey"), QString::fromLatin1(labelKey)}};
}

QVariantMap detailRow(const char* key, const char* icon, const char* tone, const char* labelKey,
                      const char* valueKey, const QString& value = {})
{
    return {{QStringLiteral("key"), QString::fromLatin1(key)},
            {QStringLiteral("icon"), QString::fromLatin1(icon)},
            {QStringLiteral("tone"), QString::fromLatin1(tone)},
            {QStringLiteral("labelKey"), QString::fromLatin1(labelKey)},
            {QStringLiteral("valueKey"), QString::fromLatin1(valueKey)},
            {QStringLiteral("value"), value}};
}

QVariantMap detailAction(const char* id, const char* icon, const char* labelKey, const char* style)
{
    return {{QStringLiteral("id"), QString::fromLatin1(id)},
            {QStringLiteral("icon"), QString::fromLatin1(icon)},
            {QStringLiteral("labelKey"), QString::fromLatin1(labelKey)},
            {QStringLiteral("style"), QString::fromLatin1(style)}};
}

// A stored time in the interface's language and the local time zone; any other text as it is.
QString lastSeenText(const QString& stored)
{
    QDateTime at = QDateTime::fromString(stored, Qt::ISODateWithMs);
    if (!at.isValid())
        at = QDateTime::fromString(stored, Qt::ISODate);
    if (!at.isValid())
        return stored;
    return DisplayFormat(QLocale()).dateTime(at);
}

// The avatar configuration a hub profile publishes, when it is a JSON object.
std::optional<AvatarConfig> publishedAvatar(const HubProfile& profile)
{
    if (!profile.avatarConfig() || profile.avatarConfig()->isEmpty())
        return std::nullopt;
    // With exceptions turned off, malformed text gives a discarded value, which is not an object.
    // The one test below therefore rejects bad JSON, arrays and plain values alike.
    const auto json =
        nlohmann::ordered_json::parse(profile.avatarConfig()->toStdString(), nullptr, false);
    if (!json.is_object())
        return std::nullopt;
    try {
        return AvatarConfig::fromJson(json);
    } catch (const std::exception&) {
        return std::nullopt; // a field of the wrong kind: the relation keeps its own
    }
}

} // namespace

// directory_ is filled from deps_ after the move, which works because deps_ is declared before it.
// As a QPointer it turns null when the provider is destroyed, so later code tests directory_ and
// not the raw pointer in deps_.
PeerDetailController::PeerDetailController(Deps deps, LibraryRelation relation, QObject* parent)
    : QObject(parent), deps_(std::move(deps)), relation_(std::move(relation)),
      prompts_(new ViewPrompts(this)), directory_(deps_.directory)
{
    // Changes in the directory are passed on as this controller's own, so the view reads its
    // properties again.
    if (directory_)
        connect(directory_, &HubDirectoryProvider::changed, this, &PeerDetailController::changed);
}

PeerDetailController::~PeerDetailController() = default;

QString PeerDetailController::shortNodeId(const QString& nodeId)
{
    if (nodeId.size() <= kNodeIdWhole)
        return nodeId;
    // A 36-character UUID keeps its first and last 8 characters, loses the 20 between them and is
    // shown in 19.
    return nodeId.left(kNodeIdEnd) + QStringLiteral("...") + nodeId.right(kNodeIdEnd);
}

QString PeerDetailController::text(const char* key) const
{
    const QString k = QString::fromLatin1(key);
    // Without a translator the key itself is the text.
    return deps_.translate ? deps_.translate(k) : k;
}

void PeerDetailController::open()
{
    if (opened_)
        return;
    opened_ = true;
    runDetached(loadHubInfo());
}

void PeerDetailController::goBack()
{
    // While an unfollow is under way that flow will close the page, so closing here as well would
    // leave twice.
    if (deps_.close && !leaving_)
        deps_.close(QVariant());
}

QCoro::Task<void> PeerDetailController::loadHubInfo()
{
    QPointer self(this);
    const QString node = relation_.nodeId();
    // A saved library without a UUID has no place in the directory.
    const bool listed = !node.isEmpty() && !node.startsWith(QLatin1String("peer_"));
    // The signal is sent on this early way out too, so whoever waits for it is not left hanging
    // when there is nothing to read.
    if (!listed || !directory_ || !directory_->hubEnabled()) {
        emit hubInfoLoaded();
        co_return;
    }
    // The contact is asked for only once the follow is no longer pending. It is announced at once,
    // so its row need not wait for the profile.
    if (relation_.follow() && !relation_.followPending()) {
        const ContactUnsealer unsealer(*directory_);
        const std::optional<QString> contact = co_await unsealer.contactOf(node);
        if (!self)
            co_return;
        if (contact) {
            contactInfo_ = contact;
            emit changed();
        }
    }
    try {
        std::optional<protocol::CoreHubProfile> record;
        if (deps_.hubProfile)
            record = co_await deps_.hubProfile(node);
        else
            record = co_await FfiService::instance().hubDirectoryGetProfile(node);
        if (!self)
            co_return;
        if (record) {
            hubProfile_ = HubProfile::fromCore(*record);
            // The published avatar only fills a gap: one held by the member or already on the
            // relation wins.
            const bool ownAvatar = (relation_.member() && relation_.member()->avatarConfig()) ||
                                   relation_.hubAvatarConfig();
            std::optional<AvatarConfig> published = publishedAvatar(*hubProfile_);
            if (!ownAvatar && published)
                relation_ = relation_.withHubAvatarConfig(std::move(published));
            emit changed();
        }
    } catch (...) {
        // The page works without the directory's profile.
    }
    // A lookup that throws skips the test inside the try block, so the controller is tested again
    // before its members are used.
    if (!self)
        co_return;
    // Not awaited, so hubInfoLoaded() does not tell that the name has been refreshed.
    if (directory_)
        runDetached(directory_->refreshName(node));
    emit hubInfoLoaded();
}

QString PeerDetailController::nodeIdLabel() const
{
    return LabelText::join(text(LabelText::kKey), text("peer_node_id"), relation_.nodeId());
}

QColor PeerDetailController::kindColor() const
{
    return relationKindColor(relationKind(relation_));
}

QString PeerDetailController::initial() const
{
    return relationInitial(relation_);
}

QString PeerDetailController::avatarUrl() const
{
    return relationAvatar(relation_, std::nullopt).toUrl(kDetailAvatarSize * 2);
}

// Connection and follow are independent, so a library may have both chips. The follow chip keeps
// one object name and shows either the pending or the active form.
QVariantList PeerDetailController::chips() const
{
    QVariantList out;
    if (relation_.member())
        out.append(detailChip("peerChipConnection", "wifi", "lib_connection_peer"));
    if (relation_.follow()) {
        if (relation_.followPending())
            out.append(detailChip("peerChipFollow", "pending", "lib_follow_pending"));
        else
            out.append(detailChip("peerChipFollow", "bookmark", "lib_follow_active"));
    }
    return out;
}

// A row appears only for a fact that is known, in the order encryption, last seen, relay, website,
// contact. A fixed statement passes a value key to translate; a stored fact passes an empty key
// and its own text.
QVariantList PeerDetailController::infoRows() const
{
    QVariantList rows;
    if (const auto& member = relation_.member()) {
        if (member->keyExchangeDone())
            rows.append(detailRow("e2ee", "lock", "green", "peer_e2ee_status", "peer_e2ee_active"));
        if (member->lastSeen() && !member->lastSeen()->isEmpty())
            rows.append(detailRow("lastSeen", "schedule", "outline", "peer_last_seen", "",
                                  lastSeenText(*member->lastSeen())));
        if (member->hasRelayCredentials())
            rows.append(detailRow("relay", "cloud", "blue", "", "peer_has_relay"));
    }
    // The website stands between the relay and the contact (the view places it by this row).
    if (!website().isEmpty())
        rows.append(detailRow("website", "language", "primary", "", "", website()));
    if (contactInfo_ && !contactInfo_->isEmpty())
        rows.append(detailRow("contact", "lock_outline", "primary", "hub_contact_info_title", "",
                              *contactInfo_));
    return rows;
}

std::optional<QUrl> PeerDetailController::websiteUrl() const
{
    // A website made only of spaces counts as none. For other text safeWebsiteUrl decides, and
    // when it gives no URL, website() is empty and the row is left out.
    if (!hubProfile_ || !hubProfile_->website() || hubProfile_->website()->trimmed().isEmpty())
        return std::nullopt;
    return safeWebsiteUrl(*hubProfile_->website());
}

QString PeerDetailController::website() const
{
    const auto url = websiteUrl();
    return url ? url->toString() : QString();
}

void PeerDetailController::openWebsite()
{
    if (hubProfile_)
        openPeerWebsite(hubProfile_->website(), deps_.openUrl);
}

std::optional<QString> PeerDetailController::catalogueAddress() const
{
    // Only a saved member can have an address. A library known just through a follow has none, so
    // it offers no sync and is browsed through the directory.
    return relation_.member() ? relation_.member()->catalogueAddress() : std::nullopt;
}

// The conditions mirror the guards in the coroutines that runAction() starts, so change both
// together. A member with an address and an active follow gets browse, sync, unfollow and delete,
// in that order.
QVariantList PeerDetailController::actions() const
{
    QVariantList out;
    // Active is narrower than not pending: a follow that is neither can still be unfollowed, but
    // gives no reason to browse.
    const bool activeFollow =
        relation_.follow() && relation_.follow()->status() == QLatin1String("active");
    if (catalogueAddress() || activeFollow)
        out.append(detailAction("browse", "menu_book", "browse_library", "filled"));
    if (catalogueAddress())
        out.append(detailAction("sync", "sync", "tooltip_sync", "outlined"));
    if (relation_.follow() && !relation_.followPending())
        out.append(detailAction("unfollow", "bookmark_remove", "lib_unfollow", "danger"));
    if (relation_.member())
        out.append(detailAction("delete", "link_off", "delete", "danger"));
    return out;
}

// The whole node id is copied, not the shortened form the page shows.
void PeerDetailController::copyNodeId()
{
    if (deps_.copy)
        deps_.copy(relation_.nodeId());
    else
        QGuiApplication::clipboard()->setText(relation_.nodeId());
    deps_.snackBars.info(text("copied"));
}

void PeerDetailController::runAction(const QString& id)
{
    // An unfollow or a deletion has begun and the page is about to close, so no other action may
    // start. An id that matches none of the names below does nothing.
    if (leaving_)
        return;
    if (id == QLatin1String("browse"))
        runDetached(browse());
    else if (id == QLatin1String("sync"))
        runDetached(syncNow());
    else if (id == QLatin1String("unfollow"))
        runDetached(unfollowNow());
    else if (id == QLatin1String("delete"))
        runDetached(deleteAfterConfirm());
}

QCoro::Task<void> PeerDetailController::browse()
{
    if (!deps_.push)
        co_return;
    // The saved address comes first; the directory page is used only when there is none. The
    // member can be dereferenced here because an address exists only with one.
    if (const auto address = catalogueAddress()) {
        const NetworkMember& member = *relation_.member();
        const QVariantMap extra{
            {QStringLiteral("id"), qint64(member.id())},
            {QStringLiteral("name"), relation_.name()},
            {QStringLiteral("url"), *address},
            {QStringLiteral("hasRelayCredentials"), member.hasRelayCredentials()},
            {QStringLiteral("nodeId"), relation_.nodeId()}};
        const QString location = QStringLiteral("/peers/%1/books").arg(member.id());
        co_await deps_.push(location, extra);
        co_return;
    }
    if (relation_.follow() && relation_.follow()->status() == QLatin1String("active")) {
        // The node id is encoded to stay a single path segment: "a/b" becomes "a%2Fb".
        const QString location = QStringLiteral("/directory/") +
                                 QString::fromLatin1(QUrl::toPercentEncoding(relation_.nodeId()));
        const QVariant none;
        co_await deps_.push(location, none);
    }
}

QCoro::Task<void> PeerDetailController::syncNow()
{
    QPointer self(this);
    const auto address = catalogueAddress();
    // The busy flag turns away a second tap while a sync request is still awaited, so only one is
    // sent at a time.
    if (!address || syncBusy_)
        co_return;
    syncBusy_ = true;
    emit changed();
    const PeerSyncOutcome outcome = co_await syncPeerAt(deps_.api, *address);
    if (!self)
        co_return;
    // Cleared and announced before the message, so the view stops showing the sync as busy whether
    // it started or failed.
    syncBusy_ = false;
    emit changed();
    if (outcome.started)
        deps_.snackBars.info(text("sync_started"));
    else
        deps_.snackBars.warning(
            withFailureDetail(text(LabelText::kKey), text("sync_failed"), outcome.failure));
}

QCoro::Task<void> PeerDetailController::unfollowNow()
{
    QPointer self(this);
    if (!relation_.follow() || relation_.followPending() || !directory_)
        co_return;
    // Set before the await, so neither goBack() nor another action gets in while the hub is
    // answering.
    leaving_ = true;
    try {
        co_await directory_->unfollow(relation_.nodeId());
    } catch (...) {
        // The page closes all the same; the list's next load tells what the hub kept.
    }
    // The controller is tested first because deps_ is one of its members. The page closes after a
    // failed unfollow too.
    if (self && deps_.close)
        deps_.close(QVariant());
}

QCoro::Task<void> PeerDetailController::deleteAfterConfirm()
{
    QPointer self(this);
    if (!relation_.member())
        co_return;
    const QVariantMap question{
        {QStringLiteral("title"), text("delete_contact_title")},
        {QStringLiteral("message"), text("confirm_delete") + QLatin1Char(' ') + name() + '?'},
        {QStringLiteral("confirm"), text("delete_contact_btn")},
        {QStringLiteral("cancel"), text("cancel")}};
    const auto confirmed = co_await prompts_->ask(QStringLiteral("confirmDelete"), question);
    // Only a real boolean true confirms. A dismissed question gives no value, and the string
    // "true", which toBool() would accept, is refused by the type test.
    if (!self || !confirmed || confirmed->typeId() != QMetaType::Bool || !confirmed->toBool())
        co_return;
    // Set only after the confirmation, so a cancelled question leaves the page usable.
    leaving_ = true;
    // Not awaited: the list drops the library at once and brings it back at its next load if
    // the core kept it.
    runDetached(deps_.api.deletePeer(relation_.member()->id()));
    if (deps_.close)
        deps_.close(QStringLiteral("deleted"));
}

void PeerDetailController::editCaption()
{
    runDetached(editCaptionFlow());
}

// Asks for a caption, stores it through the core and only then updates the relation. The reply
// decides which message is shown, and captionSettled() follows both a stored and a refused edit.
QCoro::Task<void> PeerDetailController::editCaptionFlow()
{
    QPointer self(this);
    const QVariantMap dialog{{QStringLiteral("title"), text("peer_edit_caption")},
                             {QStringLiteral("label"), text("peer_caption_label")},
                             {QStringLiteral("hint"), text("peer_caption_hint")},
                             {QStringLiteral("text"), caption()},
                             {QStringLiteral("removable"), hasCaption()},
                             {QStringLiteral("remove"), text("remove")},
                             {QStringLiteral("save"), text("save")},
                             {QStringLiteral("cancel"), text("cancel")}};
    const auto answer = co_await prompts_->ask(QStringLiteral("caption"), dialog);
    if (!self)
        co_return;
    // A library known only through the hub has no saved record to hold a caption.
    if (!answer || !relation_.member()) {
        emit captionSettled();
        co_return;
    }
    // Trimming makes an answer of spaces only the same as an empty one, and an empty caption means
    // removal.
    const QString chosen = answer->toString().trimmed();
    QString failure;
    bool stored = false;
    try {
        const ApiResponse reply =
            co_await deps_.api.updatePeerDisplayName(relation_.member()->id(), chosen);
        if (!self)
            co_return;
        // A reply without a status counts as a failure: 200 is stored, while 404 or no status is
        // not.
        stored = reply.statusCode && *reply.statusCode < 400;
        if (!stored)
            failure = peerReplyError(reply);
    } catch (const ApiRequestError& e) {
        // HTTP mode raises the core's refusal: its reason is what is shown, as in bridge mode.
        failure = e.response() ? peerReplyError(ApiResponse::fromHttp(*e.response()))
                               : QString::fromUtf8(e.what());
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    // An update that throws skips the test inside the try block, and the code below uses members,
    // so the controller is tested once more.
    if (!self)
        co_return;
    if (stored) {
        storeCaption(chosen);
        deps_.snackBars.success(
            text(chosen.isEmpty() ? "peer_caption_removed" : "peer_caption_saved"));
    } else {
        // The caption shown stays the one the core holds.
        deps_.snackBars.error(
            withFailureDetail(text(LabelText::kKey), text("peer_caption_failed"), failure));
    }
    emit captionSettled();
}

// Needs a relation with a member, which editCaptionFlow() has checked before it calls.
void PeerDetailController::storeCaption(const QString& caption)
{
    // The fields are copied from the relation as it is now, after the request, so an avatar that
    // loadHubInfo() added in the meantime is kept. An empty caption is stored as none, not as an
    // empty string.
    LibraryRelation::Fields fields = relation_.fields();
    fields.member =
        fields.member->withCaption(caption.isEmpty() ? std::nullopt : std::optional(caption));
    relation_ = LibraryRelation(std::move(fields));
    emit changed();
}

} // namespace vellumora
