#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace vellumora {

class ApiService;
struct ApiResponse;
class HubDirectoryProvider;
class PreferenceStore;
class SnackBarHost;
class ThemeProvider;
class ViewPrompts;

// The network group of the settings page: how the library is reached (the relay mailbox on the
// hub, local discovery), what connected libraries may do (the privacy switches, shown once
// something makes the library reachable) and the cache of other libraries' covers.
//
// One relay operation runs at a time, whoever started it (the page load, the reachability
// switch, the buttons); the button shows it running.
class NetworkSettingsController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the settings page")
    Q_PROPERTY(bool remoteReachable READ remoteReachable NOTIFY changed)
    Q_PROPERTY(bool relayConnected READ relayConnected NOTIFY relayChanged)
    Q_PROPERTY(bool relayBusy READ relayBusy NOTIFY relayChanged)
    // "Mailbox: " and the first eight characters of the mailbox, or empty without one.
    Q_PROPERTY(QString mailboxText READ mailboxText NOTIFY relayChanged)
    Q_PROPERTY(bool discoveryEnabled READ discoveryEnabled NOTIFY changed)
    Q_PROPERTY(int peersDetected READ peersDetected NOTIFY changed)
    Q_PROPERTY(bool privacyActive READ privacyActive NOTIFY changed)
    Q_PROPERTY(bool peerOfflineCaching READ peerOfflineCaching NOTIFY changed)
    Q_PROPERTY(bool allowLibraryCaching READ allowLibraryCaching NOTIFY changed)
    Q_PROPERTY(bool connectionValidation READ connectionValidation NOTIFY changed)
    Q_PROPERTY(bool showViewCount READ showViewCount NOTIFY changed)
    Q_PROPERTY(bool peerCoverDisplay READ peerCoverDisplay NOTIFY changed)
    Q_PROPERTY(int coverCapMb READ coverCapMb NOTIFY changed)
    Q_PROPERTY(QVariantList coverCapOptions READ coverCapOptions CONSTANT)
    Q_PROPERTY(QString coverUsageText READ coverUsageText NOTIFY coverUsageChanged)

public:
    struct Services
    {
        ThemeProvider& settings;
        ApiService& api;
        HubDirectoryProvider& directory;
        PreferenceStore& prefs;
        SnackBarHost& snackBars;
        // The page's dialogs (the confirmations).
        ViewPrompts& prompts;
        // Installations found on the local network now; none: the discovery's own list.
        std::function<int()> peerCount;
        // The cover cache's size and emptying; none: the process's peer cover cache.
        std::function<QCoro::Task<qint64>()> coverCacheSize;
        std::function<QCoro::Task<void>()> clearCoverCache;
    };
    explicit NetworkSettingsController(Services services, QObject* parent = nullptr);

    bool remoteReachable() const;
    bool relayConnected() const { return relayConnected_; }
    bool relayBusy() const { return relayRunning_; }
    QString mailboxText() const;
    const QString& mailboxUuid() const { return mailboxUuid_; }
    const QString& relayUrl() const { return relayUrl_; }
    bool discoveryEnabled() const;
    int peersDetected() const;
    bool privacyActive() const;
    bool peerOfflineCaching() const;
    bool allowLibraryCaching() const;
    bool connectionValidation() const;
    bool showViewCount() const;
    bool peerCoverDisplay() const;
    int coverCapMb() const;
    QVariantList coverCapOptions() const;
    QString coverUsageText() const;
    // The bytes last read, none until known.
    std::optional<qint64> coverUsageBytes() const { return coverUsage_; }

    // The page load: a configured relay is taken as connected; otherwise, with reachability on,
    // the automatic connect starts.
    QCoro::Task<void> readRelayConfig();
    // Connects the relay at the hub address unless it is connected or an operation runs; any
    // failure is only logged.
    QCoro::Task<void> autoConnectRelay();

    Q_INVOKABLE void setRemoteReachable(bool on);
    QCoro::Task<void> setRemoteReachableNow(bool on);
    Q_INVOKABLE void connectRelay();
    QCoro::Task<void> connectRelayNow();
    Q_INVOKABLE void disconnectRelay();
    QCoro::Task<void> disconnectRelayNow();

    Q_INVOKABLE void setDiscoveryEnabled(bool on);
    Q_INVOKABLE void reshowInviteBanner();
    Q_INVOKABLE void setPeerOfflineCaching(bool on);
    Q_INVOKABLE void setAllowLibraryCaching(bool on);
    Q_INVOKABLE void setConnectionValidation(bool on);
    QCoro::Task<void> setConnectionValidationNow(bool on);
    Q_INVOKABLE void setShowViewCount(bool on);
    Q_INVOKABLE void setPeerCoverDisplay(bool on);

    Q_INVOKABLE void chooseCoverCap(int capMb);
    QCoro::Task<void> chooseCoverCapNow(int capMb);
    // Reads the cache's size again ("..." until known).
    Q_INVOKABLE void refreshCoverUsage();
    QCoro::Task<void> readCoverUsage();
    Q_INVOKABLE void clearCoverCache();
    QCoro::Task<void> clearCoverCacheNow();

signals:
    void changed();
    void relayChanged();
    void coverUsageChanged();

private:
    QString text(const QString& key) const;
    void setRelayRunning(bool running);
    // Takes a set-up answer: true when it made a mailbox.
    bool takeRelaySetup(const ApiResponse& reply, const QString& hubUrl);
    void runSwitch(QCoro::Task<void> task, const char* what);

    Services s_;
    bool relayConnected_ = false;
    bool relayRunning_ = false;
    QString mailboxUuid_;
    QString relayUrl_;
    std::optional<qint64> coverUsage_;
    quint64 coverReads_ = 0;
};

} // namespace vellumora
