#pragma once

#include "platform/timer_scheduler.h"
#include "protocol/records/device_records.h"
#include "protocol/records/relay_records.h"
#include "services/peers/mdns_service.h"
#include "src/native/core_stream.h"
#include "ui/devices/pairing/installation_list_model.h"
#include "ui/devices/pairing/linked_device_list_model.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QtQml/qqmlregistration.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

namespace vellumora {

class DeviceInfo;
class DeviceSyncProvider;
class SnackBarHost;
class ThemeProvider;
class ViewPrompts;

// The linked-devices page: the list of linked devices (sync, removal, pending operations), the
// offering side of a pairing (a code shown for 300 s) and the joining side (an installation found
// on the local network picked, the code typed and sent). Once an offer was used, both cores hold
// the check code of the pairing; each side shows it and links only when its user confirmed it,
// and never without a code to compare.
class DevicePairingController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the route registry")
    // "devices", "showCode" or "enterCode".
    Q_PROPERTY(QString view READ view NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY changed)
    Q_PROPERTY(vellumora::LinkedDeviceListModel* devices READ devices CONSTANT)
    Q_PROPERTY(bool isSyncing READ isSyncing NOTIFY changed)
    // "pairing_pending_review" with the count; empty when nothing waits.
    Q_PROPERTY(QString pendingText READ pendingText NOTIFY changed)
    Q_PROPERTY(bool isGenerating READ isGenerating NOTIFY changed)
    Q_PROPERTY(QString pairingCode READ pairingCode NOTIFY changed)
    Q_PROPERTY(QString codeLabel READ codeLabel NOTIFY changed)
    Q_PROPERTY(int remainingSeconds READ remainingSeconds NOTIFY changed)
    Q_PROPERTY(QString expiryText READ expiryText NOTIFY changed)
    Q_PROPERTY(bool expiryUrgent READ expiryUrgent NOTIFY changed)
    Q_PROPERTY(double expiryProgress READ expiryProgress NOTIFY changed)
    // The offer took too many wrong codes and takes no more: someone is guessing; the view asks
    // for a new offer (generateCode).
    Q_PROPERTY(bool offerGuessed READ offerGuessed NOTIFY changed)
    // The check-code step of either side: the code of the pairing and the other installation's
    // name. "confirm" only with a code on the screen.
    Q_PROPERTY(bool checking READ checking NOTIFY changed)
    Q_PROPERTY(QString checkCode READ checkCode NOTIFY changed)
    Q_PROPERTY(QString checkText READ checkText NOTIFY changed)
    Q_PROPERTY(bool confirming READ confirming NOTIFY changed)
    Q_PROPERTY(bool canConfirm READ canConfirm NOTIFY changed)
    Q_PROPERTY(vellumora::InstallationListModel* installations READ installations CONSTANT)
    Q_PROPERTY(bool isLoadingPeers READ isLoadingPeers NOTIFY changed)
    Q_PROPERTY(QString typedCode READ typedCode WRITE setTypedCode NOTIFY changed)
    Q_PROPERTY(bool canPair READ canPair NOTIFY changed)
    Q_PROPERTY(bool isAccepting READ isAccepting NOTIFY changed)
    Q_PROPERTY(bool discoveryEnabled READ discoveryEnabled NOTIFY changed)
    Q_PROPERTY(vellumora::ViewPrompts* prompts READ prompts CONSTANT)
    Q_MOC_INCLUDE("ui/catalogue/view_prompts.h")

public:
    using Translate = std::function<QString(const QString&)>;
    static constexpr int kOfferSeconds = 300;
    static constexpr int kRefreshMs = 30000;
    static constexpr std::chrono::milliseconds kDiscoveryWait{3000};
    static constexpr std::chrono::milliseconds kSwitchWait{2000};

    struct Deps
    {
        DeviceSyncProvider& provider;
        ThemeProvider& settings;
        SnackBarHost& snackBars;
        TimerScheduler& timers;
        const DeviceInfo& device;
        std::function<QCoro::Task<QString>()> libraryUuid;
        // ApiService::sendPairingCode: the own core pairs with the offering installation and
        // links it unconfirmed; {"id", "name", "check_code", ...}.
        std::function<QCoro::Task<nlohmann::ordered_json>(QString code, QString deviceName,
                                                          QString baseUrl, QString offererName,
                                                          QString libraryUuid)>
            sendPairingCode;
        std::function<QCoro::Task<bool>()> startDiscovery;
        std::function<QList<DiscoveredPeer>()> discovered;
        std::function<bool()> isAnnouncing;
        std::function<QCoro::Task<void>(std::chrono::milliseconds)> wait;
        std::function<QDateTime()> now;
        std::function<void(QString location)> go;
        // Opens a page on top of this one (copying the library onto another installation).
        std::function<void(QString location)> push;
        std::function<void(QString text)> copy;
        Translate translate;
        // The relay nudges reload the list (tests without a stream leave it off).
        bool listenToNudges = true;
    };

    explicit DevicePairingController(Deps deps, QObject* parent = nullptr);
    ~DevicePairingController() override;

    // The page is shown: loads the devices, makes sure discovery runs, starts the 30 s refresh
    // and the nudges. Once, however often the view asks.
    Q_INVOKABLE void open();
    // The bar's back arrow: to the settings from the list, else out of the pairing views.
    Q_INVOKABLE void back();
    Q_INVOKABLE void refreshDevices();

    // Offering side.
    Q_INVOKABLE void generateCode();
    Q_INVOKABLE void copyCode();
    // Joining side.
    Q_INVOKABLE void startEnterCode();
    Q_INVOKABLE void refreshInstallations();
    Q_INVOKABLE void selectInstallation(int row);
    void setTypedCode(const QString& code);
    Q_INVOKABLE void pair();
    // The check-code step: confirm confirms the other installation here; reject removes it
    // (the other side's entry goes away by itself). Confirm does nothing without a code.
    Q_INVOKABLE void confirmCheck();
    Q_INVOKABLE void rejectCheck();
    Q_INVOKABLE void cancelPairing();
    Q_INVOKABLE void setDiscovery(bool on);

    // A device card: its sync menu (confirmed devices), its removal, its confirmation (devices
    // that used an offer and wait for it), and the sheet of the operations waiting for review.
    Q_INVOKABLE void openDevice(int deviceId);
    Q_INVOKABLE void removeDevice(int deviceId);
    Q_INVOKABLE void confirmDevice(int deviceId);
    Q_INVOKABLE void openPendingActions();
    // This library onto a new computer: the page that copies it.
    Q_INVOKABLE void openLinkDevice();

    QCoro::Task<void> loadDevices(bool silent = false);
    QCoro::Task<void> generateCodeNow();
    QCoro::Task<void> loadLocalPeers();
    QCoro::Task<void> acceptCode();
    QCoro::Task<void> syncDevice(protocol::CoreLinkedDevice device, QString direction);

    QString view() const { return view_; }
    QString title() const;
    bool isLoading() const { return isLoading_; }
    LinkedDeviceListModel* devices() { return &devices_; }
    bool isSyncing() const;
    QString pendingText() const;
    bool isGenerating() const { return isGenerating_; }
    QString pairingCode() const { return pairingCode_.value_or(QString()); }
    QString codeLabel() const;
    int remainingSeconds() const { return remainingSeconds_; }
    QString expiryText() const;
    bool expiryUrgent() const { return remainingSeconds_ < 60; }
    double expiryProgress() const { return double(remainingSeconds_) / kOfferSeconds; }
    bool offerGuessed() const { return offerGuessed_; }
    bool checking() const;
    QString checkCode() const;
    QString checkText() const;
    bool confirming() const { return confirming_; }
    bool canConfirm() const { return checking() && !checkCode().isEmpty() && !confirming_; }
    InstallationListModel* installations() { return &installations_; }
    bool isLoadingPeers() const { return isLoadingPeers_; }
    QString typedCode() const { return typedCode_; }
    bool canPair() const;
    bool isAccepting() const { return isAccepting_; }
    bool discoveryEnabled() const;
    ViewPrompts* prompts() const { return prompts_; }

signals:
    void changed();

private:
    // The device that used our offer, or the offering installation that answered our code, as
    // linked (unconfirmed) here.
    struct CheckStep
    {
        QString name;
        QString code;
        std::int32_t deviceId = 0;
    };

    QString text(const char* key) const;
    // The counted form of `key` in the interface language ("3 operations approved").
    QString counted(const char* key, qint64 count) const;
    void setView(QString view);
    void startCountdown();
    void tick();
    void refreshTick();
    void armRefresh();
    QCoro::Task<void> watchOffer();
    // The offer stopped taking codes: its countdown ends and the view says why.
    void offerStopped();
    QCoro::Task<void> ensureDiscovery();
    // The core confirms or removes a linked device; the failure's text, empty when it worked.
    static QCoro::Task<QString> confirmOrRemove(bool confirm, std::int32_t id);
    QCoro::Task<void> finishCheck(bool confirm);
    QCoro::Task<void> toggleDiscovery(bool on);
    QCoro::Task<void> showSyncMenu(protocol::CoreLinkedDevice device);
    QCoro::Task<void> resetSync();
    QCoro::Task<void> askRemove(protocol::CoreLinkedDevice device);
    QCoro::Task<void> confirmListed(std::int32_t deviceId);
    QCoro::Task<void> showPendingActions();
    std::optional<protocol::CoreLinkedDevice> deviceById(int id) const;
    void showDevices(std::vector<protocol::CoreLinkedDevice> devices);
    void halfPaired(const QString& reason);
    void errorSnack(const QString& error);

    Deps deps_;
    ViewPrompts* prompts_;
    LinkedDeviceListModel devices_;
    InstallationListModel installations_;
    std::vector<protocol::CoreLinkedDevice> deviceList_;
    QList<DiscoveredPeer> localPeers_;
    QString view_ = QStringLiteral("devices");
    bool opened_ = false;
    bool isLoading_ = true;
    bool backfillDone_ = false;
    std::optional<QString> pairingCode_;
    bool isGenerating_ = false;
    int remainingSeconds_ = kOfferSeconds;
    std::optional<TimerScheduler::Id> countdown_;
    std::optional<TimerScheduler::Id> refresh_;
    // The devices (id and paired time) there were when the offer was made: the one that used
    // it is the unconfirmed device not among them.
    QSet<QString> devicesAtOffer_;
    bool watching_ = false;
    std::optional<CheckStep> offerCheck_;
    bool offerGuessed_ = false;
    std::optional<CheckStep> joinCheck_;
    bool confirming_ = false;
    QString typedCode_;
    int selected_ = -1;
    bool isAccepting_ = false;
    bool isLoadingPeers_ = false;
    std::optional<native::CoreStream<protocol::CoreNudgeEvent>> nudges_;
};

} // namespace vellumora
