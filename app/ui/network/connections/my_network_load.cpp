// The my-network tab's loads: the four sources merged, the 3 s look at the discovery (names and
// address moves), the 30 s sync of every peer, the reachability probes and the hub names.

#include "ui/network/connections/my_network_controller.h"

#include "data/repositories/contact_repository.h"
#include "providers/hub_directory_provider.h"
#include "providers/theme_provider.h"
#include "services/api/api_request_error.h"
#include "services/api/api_service.h"
#include "services/peers/sync_service.h"
#include "ui/elements/sheets/snack_bar_host.h"
#include "utils/async/detached.h"
#include "utils/debug_log.h"

namespace vellumora {

namespace {

using vellumora::logging::log;

// Needs a caught exception, as rethrowing a null pointer is undefined. What does not derive from
// std::exception comes out as `unknown error`.
QString networkLoadFailure(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
    }
    return QStringLiteral("unknown error");
}

// The core refused to take the address: the library there could not prove the pinned key.
bool moveRefused(const std::exception_ptr& failure)
{
    // Only an answer with 403 or 409 counts as a refusal. An error without a response, or of
    // another type, gives false, and moveAddress() then lets the peer be tried again.
    try {
        std::rethrow_exception(failure);
    } catch (const ApiRequestError& error) {
        const auto& response = error.response();
        return response && (response->statusCode == 403 || response->statusCode == 409);
    } catch (...) {
    }
    return false;
}

} // namespace

void MyNetworkController::reload()
{
    runDetached(loadAll(false));
}

void MyNetworkController::refresh()
{
    runDetached(pullToRefresh());
}

QCoro::Task<void> MyNetworkController::loadAll(bool showLoading)
{
    // Taken before the first wait, so the numbers follow the order of the calls. If load 1 still
    // waits for the hub when load 2 starts, `loadGeneration_` reads 2 when load 1 resumes, and it
    // drops its result.
    const quint64 generation = ++loadGeneration_;
    co_await runLoad(generation, showLoading);
}

// Asks for the contacts, then the peers, then the hub, one after the other, and merges them at the
// end. Failures are caught source by source, so one that is down does not stop the rest: contacts
// that cannot be read just stay empty. `self` is checked after the waits, because the tab may have
// closed meanwhile.
QCoro::Task<void> MyNetworkController::runLoad(quint64 generation, bool showLoading)
{
    QPointer self(this);
    if (showLoading && !isLoading_) {
        isLoading_ = true;
        emit changed();
    }
    std::exception_ptr failure;
    try {
        QList<Contact> contacts;
        try {
            std::optional<qint64> libraryId;
            if (deps_.libraryId)
                libraryId = co_await deps_.libraryId();
            if (!self)
                co_return;
            contacts = co_await deps_.contacts.getContacts(libraryId);
        } catch (...) {
            log("Error loading contacts: " + networkLoadFailure(std::current_exception()));
        }
        if (!self)
            co_return;
        std::vector<NetworkMember> members = co_await loadMembers();
        if (!self)
            co_return;
        // While nothing shows yet, what is in hand shows before the hub answers (it may take
        // its whole time-out when it is out of reach).
        if (lists_.empty() && generation == loadGeneration_ && directory_)
            showInterim(RelationMerger::merge(
                {.contacts = contacts,
                 .members = members,
                 .follows = directory_->following(),
                 .discovered = deps_.discovered ? deps_.discovered() : QList<DiscoveredPeer>()},
                directoryNames()));
        co_await loadHub();
        if (!self || !directory_)
            co_return;
        // The discovery is read again and not reused from the interim lists, since the hub may
        // have kept this load waiting. Contacts and members were only copied there and can be
        // moved now.
        RelationMerger::Sources sources{.contacts = std::move(contacts),
                                        .members = std::move(members),
                                        .follows = directory_->following(),
                                        .discovered = deps_.discovered ? deps_.discovered()
                                                                       : QList<DiscoveredPeer>()};
        NetworkLists lists = RelationMerger::merge(sources, directoryNames());
        // A load started later has the newer view of the sources: only it writes.
        if (generation != loadGeneration_)
            co_return;
        applyLists(std::move(lists));
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    log("Error loading network: " + networkLoadFailure(failure));
    // Only the newest load may end the loading state; an older one that fails leaves it to its
    // successor. `lastRefresh_` stays as it was, and while it is empty the next start() tries
    // again.
    if (self && generation == loadGeneration_ && isLoading_) {
        isLoading_ = false;
        emit changed();
    }
}

// Three outcomes: a 200 replaces the peers; another status or an exception takes the records out
// of `lists_` again, so known peers do not vanish; and a 200 without a `data` array yields no
// members, as `records` stays null.
QCoro::Task<std::vector<NetworkMember>> MyNetworkController::loadMembers()
{
    QPointer self(this);
    nlohmann::ordered_json records;
    try {
        const ApiResponse reply = co_await deps_.api.getPeers();
        if (!self)
            co_return {};
        if (reply.hasStatus(200)) {
            if (reply.data.is_object() && reply.data.contains("data") &&
                reply.data["data"].is_array())
                records = reply.data["data"];
        } else {
            log(QStringLiteral("getPeers returned %1, preserving existing peers")
                    .arg(reply.statusCode ? QString::number(*reply.statusCode)
                                          : QStringLiteral("null")));
            records = RelationMerger::peerRecordsOf(lists_.relations);
        }
    } catch (...) {
        log("Error loading peers: " + networkLoadFailure(std::current_exception()));
        if (!self)
            co_return {};
        records = RelationMerger::peerRecordsOf(lists_.relations);
    }
    std::vector<NetworkMember> members;
    if (!records.is_array())
        co_return members;
    members.reserve(records.size());
    for (const auto& record : records) {
        // One unreadable record costs only that peer.
        try {
            members.push_back(NetworkMember::fromPeer(record));
        } catch (const std::exception& e) {
            log(QStringLiteral("Error loading peers: ") + QString::fromUtf8(e.what()));
        }
    }
    co_return members;
}

// Config comes first, then registration, then the follows, which must be in before runLoad() reads
// following(). Failures are logged and not passed on, so the merge still runs with what the
// directory holds. The directory may be destroyed during a wait, hence the repeated tests of its
// QPointer.
QCoro::Task<void> MyNetworkController::loadHub()
{
    QPointer self(this);
    QPointer<HubDirectoryProvider> directory = directory_;
    if (!directory)
        co_return;
    // The directory's set-up goes on when the tab closes meanwhile.
    ThemeProvider& settings = deps_.settings;
    try {
        co_await directory->loadConfig();
        if (!directory)
            co_return;
        if (!directory->isRegistered()) {
            co_await directory->ensureRegistered();
            if (!directory)
                co_return;
        }
        if (directory->isRegistered()) {
            runDetached(directory->ensureKeysPublished(settings.libraryName()));
            runDetached(directory->syncCatalogIfDirty());
        }
    } catch (...) {
        log("Error loading hub config: " + networkLoadFailure(std::current_exception()));
    }
    if (!self || !directory)
        co_return;
    try {
        co_await directory->loadFollowing();
    } catch (...) {
        log("Error loading follows: " + networkLoadFailure(std::current_exception()));
    }
    if (!self || !directory)
        co_return;
    // The directory is a parameter and not a capture: a coroutine copies its parameters into its
    // frame, while captures belong to the lambda object, which is gone at the end of this
    // statement. The load does not wait for the requests.
    runDetached([](QPointer<HubDirectoryProvider> provider) -> QCoro::Task<void> {
        try {
            if (provider)
                co_await provider->loadPendingRequests();
        } catch (...) {
            log("Error loading pending requests: " + networkLoadFailure(std::current_exception()));
        }
    }(directory));
}

// Leaves `isLoading_`, `lastRefresh_` and the cache alone, as the load is not over. Filling
// `lists_` is enough to end the skeleton; empty lists return early, so it stays.
void MyNetworkController::showInterim(NetworkLists lists)
{
    if (lists.empty())
        return;
    connected_ = RelationMerger::connectedOf(lists.relations);
    lists_ = std::move(lists);
    rebuildRows();
    emit changed();
}

// The fields are set before `changed` goes out, so QML reads one consistent state, and
// `connected_` is taken before `lists` is moved away. The probes come last because their answers
// find their rows through the index that rebuildRows() has just made.
void MyNetworkController::applyLists(NetworkLists lists)
{
    connected_ = RelationMerger::connectedOf(lists.relations);
    lists_ = std::move(lists);
    isLoading_ = false;
    lastRefresh_ = now();
    deps_.cache = lists_;
    resetFilterWhenHubOff();
    rebuildRows();
    emit changed();
    emit loaded();
    checkPeersConnectivity();
}

void MyNetworkController::checkPeersConnectivity()
{
    // The queue holds the probes of the newest load only; those already running finish.
    probeQueue_.clear();
    bool marked = false;
    for (const LibraryRelation& relation : lists_.relations) {
        const auto& url = relation.member() ? relation.member()->url() : std::nullopt;
        // A library with no peer record, no address or a relay address gets no probe and counts as
        // offline. `marked` is set only when that is news, so a second load with the same lists
        // does not rebuild the rows again here.
        if (!url || url->isEmpty() || url->startsWith(QLatin1String("relay://"))) {
            if (!peerOnline_.contains(relation.nodeId()) || peerOnline_.value(relation.nodeId())) {
                peerOnline_.insert(relation.nodeId(), false);
                marked = true;
            }
            continue;
        }
        probeQueue_.emplace_back(relation.nodeId(), *url);
    }
    if (marked)
        rebuildRelationRows();
    pumpProbes();
}

void MyNetworkController::pumpProbes()
{
    // With 20 queued probes and none running, 8 start and 12 wait, and each that ends starts the
    // next. The entry is popped and the count raised before the probe starts, since one that ends
    // without waiting calls pumpProbes() again from inside this loop.
    while (probesInFlight_ < kMaxProbesInFlight && !probeQueue_.empty()) {
        auto [nodeId, url] = std::move(probeQueue_.front());
        probeQueue_.pop_front();
        ++probesInFlight_;
        mostProbesInFlight_ = std::max(mostProbesInFlight_, probesInFlight_);
        runDetached(probe(std::move(nodeId), std::move(url)));
    }
}

QCoro::Task<void> MyNetworkController::probe(QString nodeId, QString url)
{
    QPointer self(this);
    const bool reachable = co_await probe_(url, kProbeTimeoutMs);
    if (!self)
        co_return;
    // Frees the slot before pumpProbes() below, which could otherwise find the limit still
    // reached.
    --probesInFlight_;
    const auto known = peerOnline_.constFind(nodeId);
    if (known == peerOnline_.constEnd() || *known != reachable) {
        peerOnline_.insert(nodeId, reachable);
        refreshRelationRow(nodeId);
    }
    pumpProbes();
}

// Loads no source again: it compares what the discovery reports now with `lists_` and `connected_`
// from the last load. Out of that come the local peers to show, new names for relations and
// address moves to start.
void MyNetworkController::refreshLocalPeers()
{
    const QList<DiscoveredPeer> discovered =
        deps_.discovered ? deps_.discovered() : QList<DiscoveredPeer>();
    std::vector<DiscoveredPeer> visible = RelationMerger::visibleLocalPeers(discovered, connected_);
    const DiscoveryIndex index(discovered);
    const DirectoryNames names = directoryNames();
    auto renamed = RelationMerger::renamedByDiscovery(lists_.relations, index, names);

    for (const LibraryRelation& relation : lists_.relations) {
        if (!relation.member() || addressUpgradeIds_.contains(relation.member()->id()))
            continue;
        auto move = RelationMerger::addressMoveFor(*relation.member(), index);
        if (!move)
            continue;
        // Noted before the move starts, or the next look 3 s later could start a second one for
        // the same peer.
        addressUpgradeIds_.insert(move->peerId);
        runDetached(moveAddress(std::move(*move)));
    }

    const bool sameInstallations = visible.size() == lists_.localPeers.size() &&
                                   RelationMerger::sameHosts(visible, lists_.localPeers);
    // The newest announcements are kept (a connection takes the keys announced now); rows that
    // show the same stay as they are.
    lists_.localPeers = std::move(visible);
    // With the same hosts and no new relation names, only the local rows are set again and
    // `changed` is not sent. Otherwise all sections are rebuilt.
    if (sameInstallations && !renamed) {
        rebuildLocalRows();
        return;
    }
    if (renamed)
        lists_.relations = std::move(*renamed);
    rebuildRows();
    emit changed();
}

QCoro::Task<void> MyNetworkController::moveAddress(AddressMove move)
{
    QPointer self(this);
    const QString what =
        QStringLiteral("mDNS: %1 \"%2\" → %3").arg(move.reason, move.name, move.url);
    // A reachable library's new address is saved even when the tab closes meanwhile.
    ApiService& api = deps_.api;
    // The announced address is tried before it is saved, so one that does not answer within the 2
    // s time-out does not replace the stored one.
    const bool reachable = co_await probe_(move.url, kMoveProbeTimeoutMs);
    if (!reachable) {
        log(what + QStringLiteral(" SKIPPED (unreachable)"));
        co_return;
    }
    log(what);
    std::exception_ptr failure;
    try {
        co_await api.updatePeerUrl(move.peerId, move.url, move.libraryId);
        log(QStringLiteral("mDNS: %1 persisted for \"%2\"").arg(move.reason, move.name));
        if (self)
            co_await loadAll();
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    log(QStringLiteral("mDNS: %1 failed for \"%2\": %3")
            .arg(move.reason, move.name, networkLoadFailure(failure)));
    // A library that failed to prove the pinned key is not asked again while the tab lives;
    // any other failure is tried again at the next look.
    if (self && !moveRefused(failure))
        addressUpgradeIds_.remove(move.peerId);
}

QCoro::Task<void> MyNetworkController::syncAndReload()
{
    QPointer self(this);
    co_await deps_.sync.syncAllPeers();
    if (!self)
        co_return;
    co_await loadAll();
}

// Works in two rounds: a reload that ends the refreshing state, then a sync of all peers with a
// second reload, detached so that slow peers do not hold up the indicator. The directory's name
// cache is invalidated before the first reload, which merges with the directory's names.
QCoro::Task<void> MyNetworkController::pullToRefresh()
{
    QPointer self(this);
    if (directory_)
        directory_->invalidateNameCache();
    refreshing_ = true;
    emit changed();
    co_await loadAll();
    if (!self)
        co_return;
    refreshing_ = false;
    emit changed();
    // The controller is a parameter for the same reason as the directory in loadHub(): captures
    // would end with the temporary lambda. It is tested after each wait, and the success message
    // appears only if the tab is still there.
    runDetached([](QPointer<MyNetworkController> controller) -> QCoro::Task<void> {
        if (!controller)
            co_return;
        co_await controller->deps_.sync.syncAllPeers();
        if (!controller)
            co_return;
        co_await controller->loadAll();
        if (controller)
            controller->deps_.snackBars.success(controller->text("sync_completed"), 2000);
    }(self));
}

void MyNetworkController::onDirectoryChanged()
{
    if (!directory_)
        return;
    // The directory switch decides the following filter, the hub names the followed libraries'
    // and its avatars those of the libraries without one of their own. It notifies often (every
    // name it learns): only the rows whose name or avatar changed are drawn again.
    resetFilterWhenHubOff();
    std::vector<std::size_t> changedRows;
    if (auto renamed = RelationMerger::renamedByDirectory(lists_.relations, directoryNames())) {
        // Names are compared position by position before the old list is replaced, which relies on
        // `renamed` having the same order and length. For the same reason `relationIndex_` stays
        // valid without a rebuild.
        for (std::size_t i = 0; i < renamed->size(); ++i)
            if ((*renamed)[i].name() != lists_.relations[i].name())
                changedRows.push_back(i);
        lists_.relations = std::move(*renamed);
    }
    for (std::size_t i = 0; i < lists_.relations.size(); ++i) {
        const LibraryRelation& relation = lists_.relations[i];
        if ((relation.member() && relation.member()->avatarConfig()) || relation.hubAvatarConfig())
            continue;
        // `directoryAvatars_` remembers for which libraries the directory had an avatar when their
        // rows were last set. A row is set again when one has appeared or vanished since.
        const bool known = directory_->avatarConfigFor(relation.nodeId()).has_value();
        if (known == directoryAvatars_.contains(relation.nodeId()))
            continue;
        if (known)
            directoryAvatars_.insert(relation.nodeId());
        else
            directoryAvatars_.remove(relation.nodeId());
        changedRows.push_back(i);
    }
    for (const std::size_t i : changedRows)
        relationRows_.setRow(int(i), relationRow(lists_.relations[i]));
    // Sent even if no row changed: the chips and `hubDirectoryOff` depend on the directory too.
    emit changed();
}

} // namespace vellumora
