#pragma once

#include "providers/network/relation_card.h"
#include "providers/network/relation_merger.h"
#include "services/api/api_response.h"
#include "ui/network/connections/hub_requests_list.h"
#include "ui/network/connections/network_row_model.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <deque>
#include <functional>
#include <optional>

namespace vellumora {

class ApiService;
class ContactRepository;
class HubDirectoryProvider;
class PendingPeersProvider;
class PreferenceStore;
class SnackBarHost;
class SyncService;
class ThemeProvider;
class TimerScheduler;
class ViewPrompts;

// The my-network tab: the borrower contacts, the linked libraries (saved peers and hub follows
// merged into one relation per library) and the installations on the local network, loaded from
// their four sources, kept fresh by a 3 s look at the discovery and a 30 s sync of every peer,
// with reachability probes and the move of a saved peer to the address its own installation
// announces. The lists of the last load live in `cache` for the next tab made in the run.
class MyNetworkController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the network screen")
    Q_PROPERTY(QAbstractItemModel* rows READ rows CONSTANT)
    Q_PROPERTY(vellumora::HubRequestsList* hubRequests READ hubRequests CONSTANT)
    Q_PROPERTY(vellumora::ViewPrompts* prompts READ prompts CONSTANT)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY changed)
    Q_PROPERTY(bool showSkeleton READ showSkeleton NOTIFY changed)
    Q_PROPERTY(bool isEmpty READ isEmpty NOTIFY changed)
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY changed)
    Q_PROPERTY(QVariantMap emptyState READ emptyState NOTIFY changed)
    Q_PROPERTY(QVariantList filters READ filters NOTIFY changed)
    Q_PROPERTY(bool isSearching READ isSearching NOTIFY changed)
    Q_PROPERTY(QString searchQuery READ searchQuery NOTIFY changed)
    Q_PROPERTY(QString lastRefreshText READ lastRefreshText NOTIFY changed)
    Q_PROPERTY(int pendingConnections READ pendingConnections NOTIFY changed)
    Q_PROPERTY(QString pendingBannerText READ pendingBannerText NOTIFY changed)
    Q_PROPERTY(bool showInviteBanner READ showInviteBanner NOTIFY changed)
    Q_PROPERTY(bool showHubRequests READ showHubRequests NOTIFY changed)
    Q_PROPERTY(bool hubDirectoryOff READ hubDirectoryOff NOTIFY changed)
    Q_PROPERTY(bool localShown READ localShown NOTIFY changed)

public:
    static constexpr int kLocalRefreshMs = 3000;
    static constexpr int kSyncIntervalMs = 30000;
    static constexpr int kProbeTimeoutMs = 3000;
    static constexpr int kMoveProbeTimeoutMs = 2000;
    static constexpr int kMaxProbesInFlight = 8;

    using Push = std::function<QCoro::Task<QVariant>(QString location, QVariant extra)>;
    using Probe = std::function<QCoro::Task<bool>(QString url, int timeoutMs)>;

    struct Deps
    {
        ApiService& api;
        ContactRepository& contacts;
        HubDirectoryProvider& directory;
        PendingPeersProvider& pendingPeers;
        SyncService& sync;
        ThemeProvider& settings;
        PreferenceStore& prefs;
        SnackBarHost& snackBars;
        TimerScheduler& timers;
        NetworkLists& cache;
        std::function<QCoro::Task<std::optional<qint64>>()> libraryId;
        std::function<QList<DiscoveredPeer>()> discovered;
        Push push;
        std::function<void()> shareInvite;
        std::function<void()> showInviteSheet;
        std::function<QString(const QString& key)> translate;
        // Whether the page of a screen name is built (the detail page's entry waits for it).
        std::function<bool(const QString& screen)> screenBuilt;
        // The discover tab exists (the following filter's empty state leads there).
        bool discoverAvailable = false;
        // Absent: ApiService::checkPeerConnectivity; absent clock: the local time.
        Probe probe;
        std::function<QDateTime()> clock;
    };

    explicit MyNetworkController(Deps deps, QObject* parent = nullptr);
    ~MyNetworkController() override;

    // The tab is shown for the first time: the cached lists, the banner, the first load and the
    // two timers.
    void start();

    QCoro::Task<void> loadAll(bool showLoading = false);
    void refreshLocalPeers();
    QCoro::Task<void> syncAndReload();
    QCoro::Task<void> pullToRefresh();

    Q_INVOKABLE void reload();
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void selectFilter(const QString& filter);
    Q_INVOKABLE void openSearch();
    Q_INVOKABLE void closeSearch();
    Q_INVOKABLE void editSearch(const QString& text);
    // A tap on a row of the list.
    Q_INVOKABLE void openRow(const QString& section, const QString& key);
    Q_INVOKABLE void connectLocal(const QString& key);
    Q_INVOKABLE void deleteBorrower(const QString& key);
    Q_INVOKABLE void openRelationActions(const QString& nodeId);
    Q_INVOKABLE void openStaleConnection(const QString& nodeId);
    Q_INVOKABLE void reviewConnections();
    Q_INVOKABLE void shareInvite();
    Q_INVOKABLE void showInviteSheet();
    Q_INVOKABLE void dismissInviteBanner();
    Q_INVOKABLE void requestAddConnection() { emit addConnectionRequested(); }
    Q_INVOKABLE void browseDirectory() { emit discoverRequested(); }

    QCoro::Task<void> connectLocalPeer(QString key);
    QCoro::Task<void> deleteContact(std::int64_t contactId);
    QCoro::Task<void> showRelationActions(QString nodeId);
    QCoro::Task<void> showStaleDialog(QString nodeId);
    QCoro::Task<void> syncRelation(QString url);
    // Opens a card's page; a details page that ends with "deleted" takes the card away.
    QCoro::Task<void> openRelation(LibraryRelation relation);
    QCoro::Task<void> openRoute(RelationRoute route, QString nodeId);
    // Drops the relations with that node id from the list (the caches keep them).
    void removeRelation(const QString& nodeId);

    QAbstractItemModel* rows() { return &proxy_; }
    HubRequestsList* hubRequests() { return &hubRequests_; }
    ViewPrompts* prompts() const { return prompts_; }
    bool isLoading() const { return isLoading_; }
    bool showSkeleton() const { return isLoading_ && lists_.empty(); }
    bool isEmpty() const { return proxy_.rowCount() == 0; }
    bool refreshing() const { return refreshing_; }
    QVariantMap emptyState() const;
    QVariantList filters() const;
    LibraryFilter filter() const { return proxy_.filter(); }
    bool isSearching() const { return isSearching_; }
    const QString& searchQuery() const { return searchQuery_; }
    QString lastRefreshText() const;
    int pendingConnections() const;
    QString pendingBannerText() const;
    bool showInviteBanner() const { return showInviteBanner_; }
    bool showHubRequests() const { return hubRequests_.count() > 0; }
    bool hubDirectoryOff() const;
    bool localShown() const { return proxy_.shownCount(QStringLiteral("local")) > 0; }

    const NetworkLists& lists() const { return lists_; }
    const QHash<QString, bool>& peerOnline() const { return peerOnline_; }
    const QSet<std::int64_t>& addressUpgradeIds() const { return addressUpgradeIds_; }
    int probesInFlight() const { return probesInFlight_; }
    // The most probes that ran at once in this controller's life.
    int mostProbesInFlight() const { return mostProbesInFlight_; }
    const std::optional<QDateTime>& lastRefresh() const { return lastRefresh_; }

signals:
    void changed();
    void addConnectionRequested();
    void discoverRequested();
    // A load wrote its lists (tests and measurements wait for it).
    void loaded();

private:
    QCoro::Task<void> runLoad(quint64 generation, bool showLoading);
    QCoro::Task<std::vector<NetworkMember>> loadMembers();
    QCoro::Task<void> loadHub();
    void applyLists(NetworkLists lists);
    void showInterim(NetworkLists lists);
    void checkPeersConnectivity();
    void pumpProbes();
    QCoro::Task<void> probe(QString nodeId, QString url);
    QCoro::Task<void> moveAddress(AddressMove move);
    void onDirectoryChanged();
    void rebuildRows();
    void rebuildRelationRows();
    // The row of one relation again (a probe answered).
    void refreshRelationRow(const QString& nodeId);
    void rebuildLocalRows();
    NetworkRow relationRow(const LibraryRelation& relation) const;
    DirectoryNames directoryNames() const;
    std::optional<LibraryRelation> relationWith(const QString& nodeId) const;
    QString text(const char* key) const;
    QVariantMap deleteQuestion(const QString& name) const;
    QDateTime now() const;
    void armLocalTick();
    void armSyncTick();
    void checkBannerVisibility();
    void resetFilterWhenHubOff();

    Deps deps_;
    Probe probe_;
    QPointer<HubDirectoryProvider> directory_;
    ViewPrompts* prompts_;
    NetworkRowModel localRows_;
    NetworkRowModel relationRows_;
    NetworkRowModel borrowerRows_;
    NetworkListProxy proxy_;
    HubRequestsList hubRequests_;

    NetworkLists lists_;
    bool started_ = false;
    bool isLoading_ = true;
    bool refreshing_ = false;
    bool showInviteBanner_ = false;
    bool isSearching_ = false;
    QString searchQuery_;
    std::optional<QDateTime> lastRefresh_;
    // Each load takes the next number; only the newest one started writes its lists.
    quint64 loadGeneration_ = 0;
    RelationMerger::Connected connected_;
    QSet<std::int64_t> addressUpgradeIds_;
    QHash<QString, bool> peerOnline_;
    // Where each relation is in `lists_.relations` (and in its rows).
    QHash<QString, int> relationIndex_;
    // Libraries without an avatar of their own whose directory avatar the rows show.
    QSet<QString> directoryAvatars_;
    std::deque<std::pair<QString, QString>> probeQueue_;
    int probesInFlight_ = 0;
    int mostProbesInFlight_ = 0;
    int localTimer_ = -1;
    int syncTimer_ = -1;
};

} // namespace vellumora
