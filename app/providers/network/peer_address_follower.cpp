/*
 * Polls the local network's discovery table on a timer and asks the API to save a new address for
 * each active library found somewhere else. look() compares the table with the last one it
 * handled, reads the saved libraries again when needed, and starts a detached move() for each
 * difference. The two share moving_, which stops a second request for the same library while one
 * runs, and asked_, which spaces out repeats. A successful move() clears peersReadAt_, so the next
 * look() that finds peers reads the list again.
 */
#include "providers/network/peer_address_follower.h"

#include "models/network/network_member.h"
#include "providers/network/relation_merger.h"
#include "services/api/api_service.h"
#include "services/api/api_service_support.h"
#include "utils/async/detached.h"
#include "utils/log_redaction.h"

#include <QPointer>
#include <QStringList>

namespace vellumora {

namespace {

// What discovery sees, as one text: the same text, the same installations at the same addresses.
QString seenText(const QList<DiscoveredPeer>& peers)
{
    QStringList parts;
    for (const DiscoveredPeer& peer : peers)
        parts << peer.libraryId.value_or(QString()) + '@' + installationUrl(peer) + '#' +
                     peer.ed25519PublicKey.value_or(QString());
    // Sorting makes the text independent of the order in which discovery lists its peers;
    // otherwise a mere reshuffle would count as a change and cause another getPeers() call.
    parts.sort();
    return parts.join('|');
}

} // namespace

PeerAddressFollower::PeerAddressFollower(ApiService& api, Discovered discovered, Clock clock,
                                         QObject* parent)
    : QObject(parent), api_(api), discovered_(std::move(discovered)), clock_(std::move(clock))
{
    // look() calls the clock unchecked, and calling an empty std::function throws, so the default
    // must be in place here.
    if (!clock_)
        clock_ = [] { return QDateTime::currentDateTime(); };
    timer_.setInterval(kLookIntervalMs);
    connect(&timer_, &QTimer::timeout, this, [this] { runDetached(look()); });
}

void PeerAddressFollower::start()
{
    timer_.start();
}

QCoro::Task<void> PeerAddressFollower::look()
{
    // The timer keeps firing while getPeers() is pending; the flag stops a second look from
    // refilling members_ at the same time.
    if (looking_)
        co_return;
    const QList<DiscoveredPeer> discovered = discovered_();
    if (discovered.isEmpty())
        co_return;
    const QDateTime now = clock_();
    const QString seen = seenText(discovered);
    // With a last read at 12:00:00, a look at 12:00:59 is not stale and one at 12:01:00 is. An
    // invalid time, as before the first read, counts as stale.
    const bool stale = !peersReadAt_.isValid() || peersReadAt_.secsTo(now) >= kPeersRereadSeconds;
    // An entry left in asked_ keeps the looks going although nothing changed, so a move that was
    // not taken gets its retry.
    if (seen == lastSeen_ && !stale && asked_.isEmpty())
        co_return;
    looking_ = true;
    // The object may be destroyed during the await, so self is tested before any member is touched
    // again.
    const QPointer<PeerAddressFollower> self{this};
    if (seen != lastSeen_ || stale) {
        try {
            const ApiResponse answer = co_await api_.getPeers();
            if (!self)
                co_return;
            // Any other status leaves members_, peersReadAt_ and lastSeen_ alone: this look goes
            // on with the old list and the next one tries the read again.
            if (answer.hasStatus(200)) {
                members_.clear();
                const auto list = api_support::valueOf(answer.data, "data");
                if (list.is_array())
                    for (const auto& record : list)
                        members_.push_back(NetworkMember::fromPeer(record));
                peersReadAt_ = now;
                lastSeen_ = seen;
            }
        } catch (const std::exception& e) {
            if (!self)
                co_return;
            qDebug().noquote() << "mDNS: saved libraries not read: " << e.what();
        }
    }
    looking_ = false;
    const DiscoveryIndex index(discovered);
    for (const NetworkMember& member : members_) {
        if (member.status().value_or(QString()) != QLatin1String("active") ||
            moving_.contains(member.id()))
            continue;
        const auto found = RelationMerger::addressMoveFor(member, index);
        if (!found)
            continue;
        const auto asked = asked_.constFind(found->peerId);
        // Only the same address waits: 30 seconds after a request for one port, that port is
        // skipped, while a different port is asked for at once.
        if (asked != asked_.constEnd() && asked->first == found->url &&
            asked->second.secsTo(now) < kRetrySeconds)
            continue;
        asked_.insert(found->peerId, {found->url, now});
        // Both entries must exist before move() starts, since it can run at once and removes them
        // itself when it ends.
        moving_.insert(found->peerId);
        runDetached(move(found->peerId, found->url, found->libraryId, found->name));
    }
}

QCoro::Task<void> PeerAddressFollower::move(std::int64_t peerId, QString url, QString libraryId,
                                            QString name)
{
    const QPointer<PeerAddressFollower> self{this};
    const QString what = QStringLiteral("mDNS: port update \"%1\" → %2").arg(name, url);
    try {
        const ApiResponse answer = co_await api_.updatePeerUrl(peerId, url, libraryId);
        if (!self)
            co_return;
        moving_.remove(peerId);
        if (!answer.isSuccess()) {
            // The asked_ entry stays after a refusal or an exception, so the same address is not
            // sent again before kRetrySeconds have passed.
            qDebug().noquote() << what << " not taken: " << answer.statusCode.value_or(0);
            co_return;
        }
        qDebug().noquote() << what;
        asked_.remove(peerId);
        // The next look reads the saved libraries again, with this address.
        peersReadAt_ = QDateTime();
        emit moved(peerId, url);
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        moving_.remove(peerId);
        qDebug().noquote() << what << " failed: " << redactForLog(QString::fromUtf8(e.what()));
    }
}

} // namespace vellumora
