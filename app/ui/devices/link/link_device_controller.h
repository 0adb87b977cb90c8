#pragma once

#include "platform/connectivity/network_info.h"
#include "services/api/api_response.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>

namespace vellumora {

class SnackBarHost;

// Copying a library to another installation, both sides on one page. The share tab asks this
// installation's core for a code and shows it with the address the other installation types;
// the join tab checks a code typed from another installation, copies its books and contacts and
// only then takes over its library UUID, so a copy that fails leaves this installation as it was.
class LinkDeviceController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the route registry")
    Q_PROPERTY(int tab READ tab WRITE setTab NOTIFY changed)
    Q_PROPERTY(QString code READ code NOTIFY changed)
    // This installation's address as the other one types it; "Loading..." until it is known.
    Q_PROPERTY(QString addressText READ addressText NOTIFY changed)
    Q_PROPERTY(bool isGenerating READ isGenerating NOTIFY changed)
    Q_PROPERTY(bool isLinking READ isLinking NOTIFY changed)
    // While linking: "verify" (checking the code), "copy" (reading and storing the catalogue),
    // "finish" (taking over the library's identity).
    Q_PROPERTY(QString stage READ stage NOTIFY changed)
    Q_PROPERTY(QString stageText READ stageText NOTIFY changed)
    Q_PROPERTY(QString codeInput READ codeInput WRITE setCodeInput NOTIFY changed)
    Q_PROPERTY(QString hostInput READ hostInput WRITE setHostInput NOTIFY changed)
    Q_PROPERTY(QString warningText READ warningText NOTIFY changed)

public:
    struct Deps
    {
        SnackBarHost& snackBars;
        std::function<QCoro::Task<ApiResponse>()> libraryConfig;
        // The port of the listener other installations reach; none when it cannot run.
        std::function<QCoro::Task<std::optional<int>>()> listenerPort;
        // The local API's port, named while the own address is not known yet.
        std::function<int()> httpPort;
        // May throw when the platform cannot list them.
        std::function<QList<NetworkInterfaceAddresses>()> interfaces;
        std::function<QCoro::Task<QString>()> libraryUuid;
        std::function<QCoro::Task<void>(QString uuid)> setLibraryUuid;
        // This installation's own keys under a library UUID it took over.
        std::function<QCoro::Task<void>(QString uuid)> makeIdentity;
        std::function<QCoro::Task<ApiResponse>(QString address, QString secret, QString uuid)>
            generateCode;
        std::function<QCoro::Task<ApiResponse>(QString code, QString hostAndPort)> verify;
        // {"success", "books", "contacts"} or {"success": false, "error"}.
        std::function<QCoro::Task<nlohmann::ordered_json>(QString hostAndPort, QString token)>
            importFrom;
        std::function<QCoro::Task<void>(QString hostAndPort)> syncPeer;
        std::function<QString(const QString&)> translate;
        std::function<void()> close;
    };

    explicit LinkDeviceController(Deps deps, QObject* parent = nullptr);

    // Works out the own address once (the view calls it when it is shown).
    Q_INVOKABLE void open();
    Q_INVOKABLE void generateCode();
    Q_INVOKABLE void link();
    Q_INVOKABLE void back();

    QCoro::Task<void> loadMyAddress();
    QCoro::Task<void> generate();
    QCoro::Task<void> linkDevice();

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
    bool isGenerating() const { return isGenerating_; }
    bool isLinking() const { return isLinking_; }
    const QString& stage() const { return stage_; }
    QString stageText() const;
    const QString& codeInput() const { return codeInput_; }
    void setCodeInput(const QString& text);
    const QString& hostInput() const { return hostInput_; }
    void setHostInput(const QString& text);
    QString warningText() const;

signals:
    void changed();

private:
    QString text(const char* key) const;
    void setStage(QString stage);
    QCoro::Task<void> takeOver(QString uuid);
    void showFailure(const QString& reason);

    Deps deps_;
    int tab_ = 0;
    QString code_;
    std::optional<QString> myAddress_;
    bool opened_ = false;
    bool isGenerating_ = false;
    bool isLinking_ = false;
    QString stage_;
    QString codeInput_;
    QString hostInput_;
};

} // namespace vellumora
