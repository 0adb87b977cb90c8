#pragma once

#include "platform/connectivity/network_info.h"
#include "platform/timer_scheduler.h"
#include "services/api/api_response.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QtQml/qqmlregistration.h>

#include <nlohmann/json.hpp>

#include <exception>
#include <functional>
#include <optional>

namespace vellumora {

class SnackBarHost;

// Copying a library to another installation, both sides on one page. The share tab asks this
// installation's core for a code for one copy and shows it with the address the other
// installation types; once that one paired, both show the same check code, and the copy is
// served only when this side's user confirmed it. The join tab pairs with the code and address
// typed, shows the check code, and once confirmed has the core pull the copy sealed, take the
// library UUID over and the copy in one transaction: a copy that fails anywhere leaves this
// installation's library and UUID as they were.
class LinkDeviceController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the route registry")
    Q_PROPERTY(int tab READ tab WRITE setTab NOTIFY changed)
    Q_PROPERTY(QString code READ code NOTIFY changed)
    // This installation's address as the other one types it; "Loading..." until it is known.
    Q_PROPERTY(QString addressText READ addressText NOTIFY changed)
    // The listener other installations reach is not running: the share tab says so, and how to
    // start it, instead of an address.
    Q_PROPERTY(bool listenerStopped READ listenerStopped NOTIFY changed)
    Q_PROPERTY(bool isGenerating READ isGenerating NOTIFY changed)
    // The share tab's code took too many wrong codes and takes no more: someone is guessing it;
    // the tab says so and offers a new code (generateCode).
    Q_PROPERTY(bool offerGuessed READ offerGuessed NOTIFY changed)
    // The share tab's check step: the code of the pairing the other installation made with ours.
    Q_PROPERTY(QString shareCheckCode READ shareCheckCode NOTIFY changed)
    Q_PROPERTY(QString shareCheckText READ shareCheckText NOTIFY changed)
    Q_PROPERTY(bool shareConfirming READ shareConfirming NOTIFY changed)
    Q_PROPERTY(bool isLinking READ isLinking NOTIFY changed)
    // While linking: "verify" (pairing with the code), "check" (the check code waits for the
    // user), "copy" (the copy is fetched), "finish" (the library is taken over), "unknown" (the
    // last step's answer was lost and the core cannot be asked what became of the copy: the
    // page offers to ask again).
    Q_PROPERTY(QString stage READ stage NOTIFY changed)
    Q_PROPERTY(QString stageText READ stageText NOTIFY changed)
    Q_PROPERTY(QString joinCheckCode READ joinCheckCode NOTIFY changed)
    Q_PROPERTY(QString joinCheckText READ joinCheckText NOTIFY changed)
    Q_PROPERTY(QString codeInput READ codeInput WRITE setCodeInput NOTIFY changed)
    Q_PROPERTY(QString hostInput READ hostInput WRITE setHostInput NOTIFY changed)
    Q_PROPERTY(QString warningText READ warningText NOTIFY changed)
    // The core is asked again what became of the copy.
    Q_PROPERTY(bool isAsking READ isAsking NOTIFY changed)

public:
    static constexpr int kWatchMs = 1000;

    struct Deps
    {
        SnackBarHost& snackBars;
        TimerScheduler* timers = nullptr;
        std::function<QCoro::Task<ApiResponse>()> libraryConfig;
        // The port of the listener other installations reach while it runs (an offer runs it).
        std::function<QCoro::Task<std::optional<int>>()> listenerPort;
        // The local API's port, named while the own address is not known yet.
        std::function<int()> httpPort;
        // May throw when the platform cannot list them.
        std::function<QList<NetworkInterfaceAddresses>()> interfaces;
        std::function<QString()> deviceName;
        std::function<QCoro::Task<QString>()> libraryUuid;
        std::function<QCoro::Task<void>(QString uuid)> setLibraryUuid;
        // {"code"} of an offer for one copy.
        std::function<QCoro::Task<ApiResponse>(QString address, QString secret, QString uuid)>
            generateCode;
        // Whether the offer with the code took too many wrong codes (pairingOfferGuessed).
        std::function<QCoro::Task<bool>(QString code)> offerGuessed;
        // The installations paired for a copy of this library ({"id", "name", "confirmed",
        // "check_code"}).
        std::function<QCoro::Task<nlohmann::ordered_json>()> copyPairings;
        // The own core pairs with the installation at `baseUrl`: {"id", "name", "check_code"}.
        std::function<QCoro::Task<nlohmann::ordered_json>(
            QString code, QString deviceName, QString baseUrl, QString name, QString libraryUuid)>
            pair;
        std::function<QCoro::Task<void>(int id)> confirmPairing;
        std::function<QCoro::Task<void>(int id)> removePairing;
        // The copy over the pairing `id`: fetched (its library UUID), taken
        // ({"books", "contacts"}), or dropped with the pairing.
        std::function<QCoro::Task<QString>(int id)> fetchCopy;
        std::function<QCoro::Task<nlohmann::ordered_json>(int id, QString uuid)> commitCopy;
        std::function<QCoro::Task<void>(int id)> discardCopy;
        // The library UUID the own core holds now (none without an identity).
        std::function<QCoro::Task<std::optional<QString>>()> heldLibraryUuid;
        std::function<QString(const QString&)> translate;
        // The counted form of a key ("120 books") in the interface language.
        std::function<QString(const QString& key, qint64 count)> counted;
        std::function<void()> close;
    };

    explicit LinkDeviceController(Deps deps, QObject* parent = nullptr);
    ~LinkDeviceController() override;

    Q_INVOKABLE void open();
    Q_INVOKABLE void generateCode();
    // Asks again for the listener's address (once the user started it).
    Q_INVOKABLE void retryAddress();
    Q_INVOKABLE void link();
    Q_INVOKABLE void back();
    // The check steps; confirm does nothing without a code to compare.
    Q_INVOKABLE void confirmShare();
    Q_INVOKABLE void rejectShare();
    Q_INVOKABLE void confirmJoin();
    Q_INVOKABLE void rejectJoin();
    // After a lost last answer: asks the core again which library it holds.
    Q_INVOKABLE void askAgain();

    QCoro::Task<void> loadMyAddress();
    QCoro::Task<void> generate();
    // Pairs with the typed code and address; ends at the check step (or a failure).
    QCoro::Task<void> linkDevice();
    // The join tab's check step answered: the copy and the take-over, or nothing.
    QCoro::Task<void> finishJoin(bool confirm);
    // The stage "unknown" settled once the core answers which library it holds; it stays while
    // the core does not answer.
    QCoro::Task<void> askCoreAgain();
    // The share tab looks for the installation that used its code.
    QCoro::Task<void> watchShare();
    QCoro::Task<void> finishShare(bool confirm);

    // The address from the library configuration ("default_uri" with its own port, else
    // "library_ip" with `port`), unless it names this machine only.
    static std::optional<QString> addressFromConfig(const ApiResponse& config, int port);
    // The first private IPv4 address of a non-loopback interface, preferring 192.168.x.x;
    // "localhost" when there is none.
    static QString localIpAddress(const QList<NetworkInterfaceAddresses>& interfaces);

    int tab() const { return tab_; }
    void setTab(int tab);
    const QString& code() const { return code_; }
    const std::optional<QString>& myAddress() const { return myAddress_; }
    QString addressText() const;
    bool listenerStopped() const { return listenerStopped_; }
    bool isGenerating() const { return isGenerating_; }
    bool offerGuessed() const { return offerGuessed_; }
    QString shareCheckCode() const { return shareCheck_ ? shareCheck_->code : QString(); }
    QString shareCheckText() const;
    bool shareConfirming() const { return shareConfirming_; }
    bool isLinking() const { return isLinking_; }
    const QString& stage() const { return stage_; }
    QString stageText() const;
    QString joinCheckCode() const { return joinCheck_ ? joinCheck_->code : QString(); }
    QString joinCheckText() const;
    const QString& codeInput() const { return codeInput_; }
    void setCodeInput(const QString& text);
    const QString& hostInput() const { return hostInput_; }
    void setHostInput(const QString& text);
    QString warningText() const;
    bool isAsking() const { return asking_; }

signals:
    void changed();

private:
    // The other installation of a pairing, as the own core holds it.
    struct CheckStep
    {
        int id = 0;
        QString name;
        QString code;
    };

    QString text(const char* key) const;
    QString counted(const char* key, qint64 count) const;
    // A take-over whose last answer was lost: its first failure is the one to show.
    struct LostAnswer
    {
        int id = 0;
        QString uuid;
        QString previous;
        std::exception_ptr failure;
    };
    struct TakeOver
    {
        std::optional<nlohmann::ordered_json> taken;
        std::optional<LostAnswer> lost; // the core cannot be asked yet
    };

    void setStage(QString stage);
    void armWatch();
    void stopWatch();
    // Takes the copy over: the UUID first (given back when the copy cannot be taken), then the
    // copy with the library's identity.
    QCoro::Task<TakeOver> takeOver(int id, QString uuid);
    // Once a lost answer's core says which library it holds: the copy taken (what it answers),
    // or the first failure thrown with that library's UUID stored again. None while the core
    // cannot be asked: nothing is then changed.
    static QCoro::Task<std::optional<nlohmann::ordered_json>>
    settleLostAnswer(std::function<QCoro::Task<std::optional<QString>>()> heldUuid,
                     std::function<QCoro::Task<void>(QString)> storeUuid, LostAnswer lost);
    // The copy's end: taken, or failed and dropped with its pairing.
    QCoro::Task<void> endJoin(int id, std::exception_ptr failure, nlohmann::ordered_json taken,
                              QPointer<LinkDeviceController> self);
    void showFailure(const QString& reason);
    void endLinking();

    Deps deps_;
    int tab_ = 0;
    QString code_;
    std::optional<QString> myAddress_;
    bool listenerStopped_ = false;
    bool opened_ = false;
    bool isGenerating_ = false;
    bool offerGuessed_ = false;
    std::optional<TimerScheduler::Id> watch_;
    bool watching_ = false;
    // The pairings there were when the code was made: the one that used it is new.
    QSet<int> pairingsAtOffer_;
    std::optional<CheckStep> shareCheck_;
    bool shareConfirming_ = false;
    bool isLinking_ = false;
    QString stage_;
    std::optional<CheckStep> joinCheck_;
    std::optional<LostAnswer> lostAnswer_;
    bool asking_ = false;
    QString codeInput_;
    QString hostInput_;
};

} // namespace vellumora
