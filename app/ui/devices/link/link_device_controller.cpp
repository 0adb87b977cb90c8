// Copying a library to another installation. The source's core issues a code; the target checks
// it on the source's device listener, which answers the library UUID and a one-time export token,
// reads the export with that token, and takes the UUID over only once the copy succeeded.

#include "ui/devices/link/link_device_controller.h"

#include "ui/elements/sheets/snack_bar_host.h"
#include "utils/async/detached.h"
#include "utils/debug_log.h"

#include <QStringList>
#include <QUrl>

#include <exception>

namespace vellumora {

namespace {

using logging::log;
using nlohmann::ordered_json;

constexpr int kLinkSuccessMs = 5000;

bool isLoopbackHost(const QString& host)
{
    return host == QLatin1String("localhost") || host == QLatin1String("127.0.0.1");
}

QString linkErrorText(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

QString jsonText(const ordered_json& map, const char* key)
{
    if (!map.is_object() || !map.contains(key) || !map[key].is_string())
        return {};
    return QString::fromStdString(map[key].get<std::string>());
}

long long jsonCount(const ordered_json& map, const char* key)
{
    if (!map.is_object() || !map.contains(key) || !map[key].is_number_integer())
        return 0;
    return map[key].get<long long>();
}

} // namespace

LinkDeviceController::LinkDeviceController(Deps deps, QObject* parent)
    : QObject(parent), deps_(std::move(deps))
{
}

QString LinkDeviceController::text(const char* key) const
{
    return deps_.translate(QString::fromLatin1(key));
}

void LinkDeviceController::open()
{
    if (opened_)
        return;
    opened_ = true;
    runDetached(loadMyAddress());
}

void LinkDeviceController::generateCode()
{
    if (!isGenerating_ && code_.isEmpty())
        runDetached(generate());
}

void LinkDeviceController::link()
{
    if (!isLinking_)
        runDetached(linkDevice());
}

void LinkDeviceController::back()
{
    if (deps_.close)
        deps_.close();
}

std::optional<QString> LinkDeviceController::addressFromConfig(const ApiResponse& config, int port)
{
    if (!config.hasStatus(200) || !config.data.is_object())
        return std::nullopt;
    const QString uri = jsonText(config.data, "default_uri");
    if (!uri.isEmpty()) {
        const QUrl url(uri, QUrl::StrictMode);
        if (!url.isValid())
            throw std::runtime_error("\"default_uri\" is not an address: " + uri.toStdString());
        if (!url.host().isEmpty() && !isLoopbackHost(url.host()))
            return url.host() + QLatin1Char(':') + QString::number(url.port());
    }
    const QString ip = jsonText(config.data, "library_ip");
    if (!ip.isEmpty() && !isLoopbackHost(ip))
        return ip + QLatin1Char(':') + QString::number(port);
    return std::nullopt;
}

QString LinkDeviceController::localIpAddress(const QList<NetworkInterfaceAddresses>& interfaces)
{
    QStringList found;
    for (const auto& interface : interfaces) {
        if (interface.name.startsWith(QLatin1String("lo")))
            continue;
        for (const QString& address : interface.addresses) {
            if (address.startsWith(QLatin1String("127.")))
                continue;
            if (address.startsWith(QLatin1String("192.168.")) ||
                address.startsWith(QLatin1String("10.")) ||
                address.startsWith(QLatin1String("172.")))
                found.append(address);
        }
    }
    for (const QString& address : found)
        if (address.startsWith(QLatin1String("192.168.")))
            return address;
    return found.isEmpty() ? QStringLiteral("localhost") : found.first();
}

QCoro::Task<void> LinkDeviceController::loadMyAddress()
{
    QPointer<LinkDeviceController> self(this);
    // Other installations reach this one on its device listener, never on the local API.
    std::optional<int> port;
    std::exception_ptr failure;
    try {
        port = co_await deps_.listenerPort();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure || !port) {
        log(QStringLiteral("Error loading IP: ") +
            (failure ? linkErrorText(failure)
                     : QStringLiteral("the peer listener is not running")));
        co_return;
    }
    std::optional<QString> address;
    try {
        const ApiResponse config = co_await deps_.libraryConfig();
        if (!self)
            co_return;
        address = addressFromConfig(config, *port);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure)
        log(QStringLiteral("Error loading IP: ") + linkErrorText(failure));
    if (!address) {
        QString host = QStringLiteral("localhost");
        try {
            host = localIpAddress(deps_.interfaces());
        } catch (const std::exception& e) {
            log(QStringLiteral("Error getting local IP: ") + QString::fromUtf8(e.what()));
        }
        address = host + QLatin1Char(':') + QString::number(*port);
    }
    myAddress_ = address;
    emit changed();
}

QCoro::Task<void> LinkDeviceController::generate()
{
    QPointer<LinkDeviceController> self(this);
    isGenerating_ = true;
    emit changed();
    std::exception_ptr failure;
    try {
        const QString uuid = co_await deps_.libraryUuid();
        if (!self)
            co_return;
        const QString address =
            myAddress_.value_or(QStringLiteral("localhost:") + QString::number(deps_.httpPort()));
        const ApiResponse reply = co_await deps_.generateCode(address, uuid, uuid);
        if (!self)
            co_return;
        const QString code = jsonText(reply.data, "code");
        if (reply.hasStatus(200) && !code.isEmpty())
            code_ = code;
        else
            deps_.snackBars.error(text("link_device_error"));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure)
        log(QStringLiteral("Error generating pairing code: ") + linkErrorText(failure));
    isGenerating_ = false;
    emit changed();
}

void LinkDeviceController::showFailure(const QString& reason)
{
    deps_.snackBars.error(text("link_device_error") + QStringLiteral(": ") + reason);
}

QCoro::Task<void> LinkDeviceController::takeOver(QString uuid)
{
    // Copies: the take-over runs to its end even when the page closes meanwhile.
    const auto currentUuid = deps_.libraryUuid;
    const auto storeUuid = deps_.setLibraryUuid;
    const auto makeIdentity = deps_.makeIdentity;
    const QString previous = co_await currentUuid();
    co_await storeUuid(uuid);
    std::exception_ptr failure;
    try {
        co_await makeIdentity(uuid);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return;
    // Without its own keys the copy cannot speak for the library: it stays what it was.
    co_await storeUuid(previous);
    std::rethrow_exception(failure);
}

QCoro::Task<void> LinkDeviceController::linkDevice()
{
    QPointer<LinkDeviceController> self(this);
    const QString code = codeInput_.trimmed();
    const QString host = hostInput_.trimmed();
    if (code.isEmpty() || host.isEmpty()) {
        deps_.snackBars.info(text("fill_all_fields"));
        co_return;
    }
    isLinking_ = true;
    setStage(QStringLiteral("verify"));
    std::exception_ptr failure;
    try {
        const ApiResponse reply = co_await deps_.verify(code, host);
        if (!self)
            co_return;
        const QString uuid = jsonText(reply.data, "uuid");
        if (!reply.hasStatus(200) || uuid.isEmpty()) {
            QString reason = jsonText(reply.data, "error");
            if (reason.isEmpty())
                reason = QStringLiteral("Status ") + QString::number(reply.statusCode.value_or(0));
            showFailure(reason);
            isLinking_ = false;
            setStage({});
            back();
            co_return;
        }
        setStage(QStringLiteral("copy"));
        // Named first: GCC 12 hands an awaited call's temporaries over empty.
        const QString token = jsonText(reply.data, "export_token");
        const ordered_json imported = co_await deps_.importFrom(host, token);
        if (!self)
            co_return;
        if (!imported.is_object() || imported.value("success", false) != true) {
            // Nothing was taken over: this installation keeps its own UUID.
            showFailure(jsonText(imported, "error"));
            isLinking_ = false;
            setStage({});
            co_return;
        }
        setStage(QStringLiteral("finish"));
        co_await takeOver(uuid);
        if (!self)
            co_return;
        try {
            co_await deps_.syncPeer(host);
        } catch (const std::exception& e) {
            // The source is no saved peer of this installation: its sync is a bonus.
            log(QStringLiteral("Link device: sync with the source failed: ") +
                QString::fromUtf8(e.what()));
        }
        if (!self)
            co_return;
        deps_.snackBars.success(
            text("link_device_success") + QStringLiteral(" (") +
                QString::number(jsonCount(imported, "books")) + QStringLiteral(" livres, ") +
                QString::number(jsonCount(imported, "contacts")) + QStringLiteral(" contacts)"),
            kLinkSuccessMs);
        isLinking_ = false;
        setStage({});
        back();
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    const QString error = linkErrorText(failure);
    log(QStringLiteral("Error linking device: ") + error);
    showFailure(error);
    isLinking_ = false;
    setStage({});
}

void LinkDeviceController::setTab(int tab)
{
    if (tab < 0 || tab > 1 || tab == tab_)
        return;
    tab_ = tab;
    emit changed();
}

QString LinkDeviceController::addressText() const
{
    return myAddress_.value_or(QStringLiteral("Loading..."));
}

void LinkDeviceController::setStage(QString stage)
{
    stage_ = std::move(stage);
    emit changed();
}

QString LinkDeviceController::stageText() const
{
    if (stage_ == QLatin1String("verify"))
        return text("link_device_step_verify");
    if (stage_ == QLatin1String("copy"))
        return text("link_device_step_copy");
    if (stage_ == QLatin1String("finish"))
        return text("link_device_step_finish");
    return {};
}

void LinkDeviceController::setCodeInput(const QString& text)
{
    if (text == codeInput_)
        return;
    codeInput_ = text;
    emit changed();
}

void LinkDeviceController::setHostInput(const QString& text)
{
    if (text == hostInput_)
        return;
    hostInput_ = text;
    emit changed();
}

QString LinkDeviceController::warningText() const
{
    const QString confirmation = text("reset_app_confirmation");
    const qsizetype stop = confirmation.indexOf(QLatin1Char('.'));
    return QStringLiteral("⚠️ ") + (stop < 0 ? confirmation : confirmation.left(stop)) +
           QLatin1Char('.');
}

} // namespace vellumora
