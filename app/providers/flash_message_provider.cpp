#include "providers/flash_message_provider.h"

#include "services/preference_store.h"

namespace vellumora {

namespace {

std::optional<QString> textOf(const QVariantMap& map, const char* key)
{
    const QVariant v = map.value(QString::fromLatin1(key));
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    return v.toString();
}

} // namespace

EphemeralPeerFlash EphemeralPeerFlash::fromPeerRecord(const QVariantMap& peer)
{
    EphemeralPeerFlash f;
    f.peerId = peer.value(QStringLiteral("id")).toLongLong();
    f.name = textOf(peer, "name").value_or(QStringLiteral("Unknown"));
    f.url = textOf(peer, "url");
    f.libraryUuid = textOf(peer, "library_uuid");
    const auto relay = textOf(peer, "relay_url");
    const auto mailbox = textOf(peer, "mailbox_id");
    f.hasRelayCredentials = relay && !relay->isEmpty() && mailbox && !mailbox->isEmpty();
    f.isPending = textOf(peer, "connection_status") == QStringLiteral("pending");
    return f;
}

QVariantMap EphemeralPeerFlash::toMap() const
{
    return {{QStringLiteral("peerId"), peerId},
            {QStringLiteral("name"), name},
            {QStringLiteral("url"), url.value_or(QString())},
            {QStringLiteral("libraryUuid"), libraryUuid.value_or(QString())},
            {QStringLiteral("hasRelayCredentials"), hasRelayCredentials},
            {QStringLiteral("isPending"), isPending}};
}

FlashMessageProvider::FlashMessageProvider(PreferenceStore& prefs, QObject* parent)
    : QObject(parent), prefs_(prefs)
{
}

void FlashMessageProvider::registerFlash(FlashMessageDefinition definition)
{
    for (const auto& d : definitions_)
        if (d.id == definition.id)
            return;
    definitions_.push_back(std::move(definition));
    emit changed();
}

QCoro::Task<void> FlashMessageProvider::loadDismissedFlags()
{
    if (loaded_ || loading_)
        co_return;
    loading_ = true;
    QSet<QString> stored;
    try {
        for (const auto& d : definitions_)
            if (prefs_.getBool(d.id + QLatin1String(kDismissedSuffix)).value_or(false))
                stored.insert(d.id);
    } catch (...) {
        loading_ = false;
        throw;
    }
    dismissed_.unite(stored);
    loaded_ = true;
    loading_ = false;
    emit changed();
}

void FlashMessageProvider::markHasBooks()
{
    if (hasBooks_)
        return;
    hasBooks_ = true;
    emit changed();
}

QCoro::Task<void> FlashMessageProvider::dismiss(QString id)
{
    dismissed_.insert(id);
    emit changed();
    prefs_.setBool(id + QLatin1String(kDismissedSuffix), true);
    co_return;
}

std::vector<FlashMessageDefinition>
FlashMessageProvider::getVisibleFlashes(const QString& path) const
{
    std::vector<FlashMessageDefinition> shown;
    if (!loaded_)
        return shown;
    for (const auto& d : definitions_) {
        if (dismissed_.contains(d.id))
            continue;
        const bool hidden = std::any_of(d.hiddenRoutePrefixes.begin(), d.hiddenRoutePrefixes.end(),
                                        [&](const QString& p) { return path.startsWith(p); });
        if (hidden)
            continue;
        if (d.condition && d.condition())
            shown.push_back(d);
    }
    return shown;
}

void FlashMessageProvider::addEphemeralPeer(EphemeralPeerFlash flash)
{
    if (!flash.isPending || seenIds_.contains(flash.peerId))
        return;
    if (flash.url && seenUrls_.contains(*flash.url))
        return;
    if (flash.libraryUuid && seenUuids_.contains(*flash.libraryUuid))
        return;
    seenIds_.insert(flash.peerId);
    if (flash.url)
        seenUrls_.insert(*flash.url);
    if (flash.libraryUuid)
        seenUuids_.insert(*flash.libraryUuid);
    peers_.prepend(std::move(flash));
    emit changed();
}

QList<EphemeralPeerFlash> FlashMessageProvider::visibleEphemeralFlashes() const
{
    return peers_.mid(0, kVisiblePeers);
}

void FlashMessageProvider::dismissEphemeral(qint64 peerId)
{
    peers_.removeIf([peerId](const EphemeralPeerFlash& f) { return f.peerId == peerId; });
    emit changed();
}

void FlashMessageProvider::dismissAllEphemeral()
{
    peers_.clear();
    emit changed();
}

void FlashMessageProvider::reset()
{
    dismissed_.clear();
    hasBooks_ = false;
    peers_.clear();
    seenIds_.clear();
    seenUrls_.clear();
    seenUuids_.clear();
    emit changed();
}

} // namespace vellumora
