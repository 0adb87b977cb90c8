/*
 * Turns the lists in `lists_` into what the network tab displays: three row models (local,
 * relation, borrower) behind one filtering proxy, and the chips, banners, search and empty state
 * that QML reads as properties. start() shows the cached lists, begins a load and arms two timers.
 * Loads and ticks replace `lists_`, call the rebuild methods here and emit `changed`, the notify
 * signal of every property that is not constant. `relationIndex_` ties node ids to positions, so
 * the relation rows must keep the order of `lists_.relations`. Slow work runs in detached
 * coroutines that hold a QPointer to the controller.
 */
#include "ui/network/connections/my_network_controller.h"

#include "platform/timer_scheduler.h"
#include "providers/hub_directory_provider.h"
#include "providers/network/relation_card.h"
#include "providers/pending_peers_provider.h"
#include "providers/theme_provider.h"
#include "services/api/api_service.h"
#include "services/preference_store.h"
#include "ui/catalogue/view_prompts.h"
#include "utils/async/detached.h"
#include "utils/locale/number_format.h"

namespace vellumora {

namespace {

// The stored flag is found by this exact text: with another one, a banner dismissed earlier would
// come back.
const QString kInviteBannerDismissed = QStringLiteral("invite_banner_dismissed");

QVariantMap filterChip(LibraryFilter value, const char* label, const char* icon,
                       const char* objectName, LibraryFilter current)
{
    return {{QStringLiteral("id"), libraryFilterName(value)},
            {QStringLiteral("labelKey"), QString::fromLatin1(label)},
            {QStringLiteral("icon"), QString::fromLatin1(icon)},
            {QStringLiteral("objectName"), QString::fromLatin1(objectName)},
            {QStringLiteral("selected"), value == current}};
}

// Host and port make the key: host `den` and port 8000 give the key `den_8000` and the endpoint
// `den:8000`. A name equal to that endpoint counts as no name, and only then does the device name,
// if there is one, become the subtitle.
NetworkRow localPeerRow(const DiscoveredPeer& peer)
{
    const QString endpoint = peer.host + QLatin1Char(':') + QString::number(peer.port);
    NetworkRow row;
    row.section = QStringLiteral("local");
    row.key = peer.host + QLatin1Char('_') + QString::number(peer.port);
    row.title = peer.name;
    // An installation that announces no name of its own is told apart by its device.
    if (peer.deviceName && peer.name == endpoint)
        row.subtitle = *peer.deviceName;
    row.accent = QColor(0xFF4CAF50);
    return row;
}

NetworkRow borrowerRow(const NetworkMember& member)
{
    NetworkRow row;
    row.section = QStringLiteral("borrower");
    row.key = QString::number(member.id());
    row.title = member.displayName();
    row.accent = QColor(0xFFFF9800);
    return row;
}

} // namespace

// Members are made in the order the header declares them, and this list leans on it: `deps` is
// moved away first, so what follows reads `deps_`, and the proxy takes the three row models, which
// must exist before it.
MyNetworkController::MyNetworkController(Deps deps, QObject* parent)
    : QObject(parent), deps_(std::move(deps)), directory_(&deps_.directory),
      prompts_(new ViewPrompts(this)), proxy_(localRows_, relationRows_, borrowerRows_),
      hubRequests_(deps_.directory)
{
    probe_ = deps_.probe ? deps_.probe : Probe([](QString url, int timeoutMs) {
        return ApiService::checkPeerConnectivity(std::move(url), timeoutMs);
    });
    connect(&deps_.directory, &HubDirectoryProvider::changed, this,
            &MyNetworkController::onDirectoryChanged);
    connect(&deps_.pendingPeers, &PendingPeersProvider::changed, this,
            &MyNetworkController::changed);
    connect(&hubRequests_, &HubRequestsList::countChanged, this, &MyNetworkController::changed);
}

// Only the timers are stopped. Coroutines still waiting are not ended here; they find their
// QPointer null when they resume.
MyNetworkController::~MyNetworkController()
{
    deps_.timers.cancel(localTimer_);
    deps_.timers.cancel(syncTimer_);
}

void MyNetworkController::start()
{
    // With cached lists on screen, a later call can also start a load beside a first one still
    // running, since `lastRefresh_` stays empty until a load writes its lists. The load generation
    // lets just the newer of the two write.
    if (started_) {
        // A first load that failed as a whole showed nothing: the tab shown again tries again,
        // rather than waiting for the next tick.
        if (!lastRefresh_ && !isLoading_)
            runDetached(loadAll(true));
        return;
    }
    started_ = true;
    // Cached lists go up before any source is asked. `connected_` is derived from them at once,
    // because the first local tick may come before the load ends and filters the discovered peers
    // by it.
    const bool cached = !deps_.cache.empty();
    if (cached) {
        lists_ = deps_.cache;
        connected_ = RelationMerger::connectedOf(lists_.relations);
        isLoading_ = false;
        rebuildRows();
    }
    checkBannerVisibility();
    runDetached(loadAll(!cached));
    armLocalTick();
    armSyncTick();
}

void MyNetworkController::armLocalTick()
{
    // Each tick arms the next timer itself, and `localTimer_` holds the newest id for the
    // destructor. Arming comes after the look, so the 3 s count from its end.
    QPointer self(this);
    localTimer_ = deps_.timers.start(std::chrono::milliseconds(kLocalRefreshMs), [self] {
        if (!self)
            return;
        self->refreshLocalPeers();
        self->armLocalTick();
    });
}

void MyNetworkController::armSyncTick()
{
    // Armed before the sync begins, so the pace does not depend on how long the peers take. A sync
    // of 40 s thus overlaps the next one, and the load that starts last writes the lists.
    QPointer self(this);
    syncTimer_ = deps_.timers.start(std::chrono::milliseconds(kSyncIntervalMs), [self] {
        if (!self)
            return;
        self->armSyncTick();
        runDetached(self->syncAndReload());
    });
}

void MyNetworkController::checkBannerVisibility()
{
    if (deps_.prefs.getBool(kInviteBannerDismissed).value_or(false))
        return;
    showInviteBanner_ = true;
    emit changed();
}

void MyNetworkController::dismissInviteBanner()
{
    showInviteBanner_ = false;
    emit changed();
    deps_.prefs.setBool(kInviteBannerDismissed, true);
}

void MyNetworkController::shareInvite()
{
    if (deps_.shareInvite)
        deps_.shareInvite();
}

void MyNetworkController::showInviteSheet()
{
    if (deps_.showInviteSheet)
        deps_.showInviteSheet();
}

void MyNetworkController::reviewConnections()
{
    runDetached(deps_.pendingPeers.refresh());
}

int MyNetworkController::pendingConnections() const
{
    return deps_.pendingPeers.pendingCount();
}

QString MyNetworkController::pendingBannerText() const
{
    return NumberFormat::withCount(text("pending_connections_banner"), pendingConnections(),
                                   deps_.settings.locale());
}

bool MyNetworkController::hubDirectoryOff() const
{
    return !directory_ || !directory_->hubEnabled();
}

// The following chip is left out while the hub is off, so a tab left on that filter would have no
// chip selected. Nothing is emitted here: applyLists() and onDirectoryChanged() emit `changed`
// after calling it.
void MyNetworkController::resetFilterWhenHubOff()
{
    if (hubDirectoryOff() && proxy_.filter() == LibraryFilter::following)
        proxy_.setFilter(LibraryFilter::all);
}

void MyNetworkController::selectFilter(const QString& filter)
{
    LibraryFilter chosen = libraryFilterNamed(filter);
    // Replaced before the comparison below, so asking for `following` with the hub off while `all`
    // is on changes nothing and emits nothing.
    if (chosen == LibraryFilter::following && hubDirectoryOff())
        chosen = LibraryFilter::all;
    if (chosen == proxy_.filter())
        return;
    proxy_.setFilter(chosen);
    emit changed();
}

QVariantList MyNetworkController::filters() const
{
    const LibraryFilter current = proxy_.filter();
    QVariantList chips{
        filterChip(LibraryFilter::all, "network_filter_all", "people", "netFilterAll", current),
        filterChip(LibraryFilter::nearby, "lib_filter_nearby", "near_me", "netFilterNearby",
                   current)};
    if (!hubDirectoryOff())
        chips.append(filterChip(LibraryFilter::following, "lib_filter_following", "bookmark",
                                "netFilterFollowing", current));
    chips.append(filterChip(LibraryFilter::borrowers, "network_filter_borrowers", "person",
                            "netFilterBorrowers", current));
    return chips;
}

void MyNetworkController::openSearch()
{
    if (isSearching_)
        return;
    isSearching_ = true;
    emit changed();
}

// The proxy keeps its own copy of the search, so it is cleared too; otherwise the list would stay
// narrowed by a query that now reads as empty.
void MyNetworkController::closeSearch()
{
    isSearching_ = false;
    searchQuery_.clear();
    proxy_.setSearch({});
    emit changed();
}

void MyNetworkController::editSearch(const QString& text)
{
    if (text == searchQuery_)
        return;
    searchQuery_ = text;
    proxy_.setSearch(text);
    emit changed();
}

QVariantMap MyNetworkController::emptyState() const
{
    // Every map starts with an empty `action` and `shareInvite` false, so these two keys can be
    // read in each case. The label, icon and object name of a button exist only after
    // withAction(), which also overwrites the empty `action`.
    const auto state = [](const char* objectName, const char* icon, const char* accent,
                          const char* title, const char* hint) {
        return QVariantMap{{QStringLiteral("objectName"), QString::fromLatin1(objectName)},
                           {QStringLiteral("icon"), QString::fromLatin1(icon)},
                           {QStringLiteral("accent"), QColor(QString::fromLatin1(accent))},
                           {QStringLiteral("titleKey"), QString::fromLatin1(title)},
                           {QStringLiteral("hintKey"), QString::fromLatin1(hint)},
                           {QStringLiteral("action"), QString()},
                           {QStringLiteral("shareInvite"), false}};
    };
    const auto withAction = [](QVariantMap map, const char* action, const char* label,
                               const char* icon, const char* objectName) {
        map.insert(QStringLiteral("action"), QString::fromLatin1(action));
        map.insert(QStringLiteral("actionLabelKey"), QString::fromLatin1(label));
        map.insert(QStringLiteral("actionIcon"), QString::fromLatin1(icon));
        map.insert(QStringLiteral("actionObjectName"), QString::fromLatin1(objectName));
        return map;
    };
    switch (proxy_.filter()) {
    case LibraryFilter::nearby:
        return state("networkEmptyNearby", "wifi_off", "#9E9E9E", "no_nearby_peers",
                     "no_nearby_peers_hint");
    case LibraryFilter::following: {
        QVariantMap map = state("networkEmptyFollowing", "bookmark_border", "#673AB7",
                                "no_following_yet", "no_following_hint");
        if (!hubDirectoryOff() && deps_.discoverAvailable)
            map = withAction(std::move(map), "browseDirectory", "browse_directory_btn", "explore",
                             "browseDirectoryBtn");
        return map;
    }
    case LibraryFilter::borrowers:
        return withAction(state("networkEmptyBorrowers", "person_outline", "#FF9800",
                                "no_borrowers_yet", "no_borrowers_hint"),
                          "addConnection", "add_first_contact", "person_add",
                          "addFirstBorrowerBtn");
    case LibraryFilter::all:
        break;
    }
    QVariantMap map =
        withAction(state("networkEmptyState", "people_outline", "#FFC107", "no_contacts_title",
                         "no_contacts_hint"),
                   "addConnection", "add_first_contact", "person_add", "addFirstContactBtn");
    map.insert(QStringLiteral("shareInvite"), true);
    return map;
}

// Whole units, cut down: 59 s gives 0 minutes and the just-now text, 59 minutes are told in
// minutes, and 90 minutes become 1 hour. A clock set back makes the span negative, which also
// reads as just now. Until a load has written its lists the text is empty.
QString MyNetworkController::lastRefreshText() const
{
    if (!lastRefresh_)
        return {};
    const qint64 elapsedMs = lastRefresh_->msecsTo(now());
    const qint64 minutes = elapsedMs / 60'000;
    const qint64 hours = elapsedMs / 3'600'000;
    if (minutes < 1)
        return text("last_updated_just_now");
    return NumberFormat::withCount(text(hours >= 1 ? "last_updated_hours" : "last_updated_minutes"),
                                   hours >= 1 ? hours : minutes, deps_.settings.locale());
}

QString MyNetworkController::text(const char* key) const
{
    const QString k = QString::fromLatin1(key);
    return deps_.translate ? deps_.translate(k) : k;
}

QDateTime MyNetworkController::now() const
{
    return deps_.clock ? deps_.clock() : QDateTime::currentDateTime();
}

// The functions capture a QPointer to the directory and not `this`, so they can outlive both; once
// the directory is gone they answer with no name and no avatar.
DirectoryNames MyNetworkController::directoryNames() const
{
    QPointer<HubDirectoryProvider> directory = directory_;
    DirectoryNames names;
    names.avatarFor = [directory](const QString& nodeId) -> std::optional<AvatarConfig> {
        return directory ? directory->avatarConfigFor(nodeId) : std::nullopt;
    };
    names.displayNameFor = [directory](const QString& nodeId) -> std::optional<QString> {
        return directory ? directory->displayNameFor(nodeId) : std::nullopt;
    };
    names.customFollowName = [directory](const QString& nodeId) -> std::optional<QString> {
        return directory ? directory->customFollowName(nodeId) : std::nullopt;
    };
    return names;
}

NetworkRow MyNetworkController::relationRow(const LibraryRelation& relation) const
{
    const RelationKind kind = relationKind(relation);
    // A library without an entry has not been marked or probed yet. That is passed on as nullopt
    // and not as false, which stands for one known to be offline.
    const auto online = peerOnline_.constFind(relation.nodeId());
    NetworkRow row;
    row.section = QStringLiteral("relation");
    row.key = relation.nodeId();
    row.title = relation.name();
    if (relation.hasCaption())
        row.subtitle = *relation.caption();
    row.initial = relationInitial(relation);
    row.accent = relationKindColor(kind);
    row.kindLabelKey = relationKindLabelKey(kind);
    row.mark = reachabilityMarkName(reachabilityMark(
        relation, online == peerOnline_.constEnd() ? std::nullopt : std::optional(*online)));
    // The directory is the last resort: it is asked only if neither the peer record nor the
    // relation's hub avatar supplies one. onDirectoryChanged() skips libraries by the same test,
    // so the two must change together.
    const bool ownAvatar =
        (relation.member() && relation.member()->avatarConfig()) || relation.hubAvatarConfig();
    std::optional<AvatarConfig> directoryAvatar;
    if (!ownAvatar && directory_)
        directoryAvatar = directory_->avatarConfigFor(relation.nodeId());
    row.avatarUrl = relationAvatarUrl(relation, directoryAvatar);
    row.hubBadge = relation.follow() && !relation.member();
    row.stale = relation.member() && relation.member()->hasStaleConnection();
    row.hasMember = relation.member().has_value();
    row.hasFollow = relation.follow().has_value();
    return row;
}

// Rows, index and avatar set are made in one pass and hold only for the current order of
// `lists_.relations`. Code that adds, drops or moves a relation must come through here, or
// refreshRelationRow() would write into the wrong row.
void MyNetworkController::rebuildRelationRows()
{
    std::vector<NetworkRow> rows;
    rows.reserve(lists_.relations.size());
    relationIndex_.clear();
    directoryAvatars_.clear();
    for (const LibraryRelation& relation : lists_.relations) {
        relationIndex_.insert(relation.nodeId(), int(rows.size()));
        rows.push_back(relationRow(relation));
        if (directory_ && directory_->avatarConfigFor(relation.nodeId()))
            directoryAvatars_.insert(relation.nodeId());
    }
    relationRows_.setRows(std::move(rows));
}

void MyNetworkController::refreshRelationRow(const QString& nodeId)
{
    // A probe may answer after a newer load dropped its library: the id is then missing from the
    // index and the answer changes no row.
    const auto at = relationIndex_.constFind(nodeId);
    if (at == relationIndex_.constEnd() || *at >= int(lists_.relations.size()))
        return;
    relationRows_.setRow(*at, relationRow(lists_.relations[std::size_t(*at)]));
}

void MyNetworkController::rebuildLocalRows()
{
    std::vector<NetworkRow> local;
    local.reserve(lists_.localPeers.size());
    for (const DiscoveredPeer& peer : lists_.localPeers)
        local.push_back(localPeerRow(peer));
    localRows_.setRows(std::move(local));
}

// Sets all three sections from `lists_` and leaves the `changed` signal to the caller.
void MyNetworkController::rebuildRows()
{
    rebuildLocalRows();
    rebuildRelationRows();
    std::vector<NetworkRow> borrowers;
    borrowers.reserve(lists_.borrowers.size());
    for (const NetworkMember& member : lists_.borrowers)
        borrowers.push_back(borrowerRow(member));
    borrowerRows_.setRows(std::move(borrowers));
}

// Returns a copy, which a coroutine can keep across a wait while a load replaces `lists_`.
std::optional<LibraryRelation> MyNetworkController::relationWith(const QString& nodeId) const
{
    for (const LibraryRelation& relation : lists_.relations)
        if (relation.nodeId() == nodeId)
            return relation;
    return std::nullopt;
}

void MyNetworkController::removeRelation(const QString& nodeId)
{
    // Equal sizes mean that no relation had the id, so nothing is redrawn. Otherwise the positions
    // behind the gap have shifted, and the whole index is made anew.
    const auto before = lists_.relations.size();
    std::erase_if(lists_.relations,
                  [&nodeId](const LibraryRelation& r) { return r.nodeId() == nodeId; });
    if (lists_.relations.size() == before)
        return;
    rebuildRelationRows();
    emit changed();
}

} // namespace vellumora
