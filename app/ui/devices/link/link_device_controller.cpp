// Copying a library to another installation: the page's frame, the own address, and the share
// tab (the code for one copy, the check code of the installation that used it, its confirmation).

#include "ui/devices/link/link_device_controller.h"

#include "ui/elements/sheets/snack_bar_host.h"
#include "utils/async/detached.h"
#include "utils/debug_log.h"
#include "utils/locale/label_text.h"

#include <QStringList>
#include <QUrl>

#include <exception>

namespace vellumora {

namespace {

using logging::log;
using nlohmann::ordered_json;

bool isLoopbackHost(const QString& host)
{
    return host == QLatin1String("localhost") || host == QLatin1String("127.0.0.1");
}

// `unknown` for a failure that says nothing.
QString linkErrorText(const std::exception_ptr& failure, const QString& unknown)
{
    // Rethrowing is the way to reach the type behind an exception_ptr. The pointer must not be
    // null, which is why callers test it first.
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return unknown;
    }
}

QString jsonText(const ordered_json& map, const char* key)
{
    // The checks run in this order because operator[] on a const object needs an existing key. A
    // missing key, another type or a value that is no object all give an empty string.
    if (!map.is_object() || !map.contains(key) || !map[key].is_string())
        return {};
    return QString::fromStdString(map[key].get<std::string>());
}

} // namespace

LinkDeviceController::LinkDeviceController(Deps deps, QObject* parent)
    : QObject(parent), deps_(std::move(deps))
{
}

LinkDeviceController::~LinkDeviceController()
{
    // Cancels a pending look at the pairings; coroutines still suspended notice the end through
    // their QPointer.
    stopWatch();
}

QString LinkDeviceController::text(const char* key) const
{
    return deps_.translate(QString::fromLatin1(key));
}

QString LinkDeviceController::counted(const char* key, qint64 count) const
{
    const QString k = QString::fromLatin1(key);
    // Without a plural function the result is the key and the number, such as "key 3".
    return deps_.counted ? deps_.counted(k, count) : k + QLatin1Char(' ') + QString::number(count);
}

void LinkDeviceController::open()
{
    // The listener runs only once this side made an offer: the address comes with the code.
    opened_ = true;
}

void LinkDeviceController::generateCode()
{
    // A guessed code is replaced by a new one.
    if (!isGenerating_ && (code_.isEmpty() || offerGuessed_))
        runDetached(generate());
}

void LinkDeviceController::retryAddress()
{
    // Without a code no offer was made, so there is no address to look for yet.
    if (!code_.isEmpty())
        runDetached(loadMyAddress());
}

void LinkDeviceController::link()
{
    // A second press while a copy is running is ignored.
    if (!isLinking_)
        runDetached(linkDevice());
}

void LinkDeviceController::back()
{
    if (deps_.close)
        deps_.close();
}

// Picks the address others can use from the server's settings: default_uri with its own port
// first, then library_ip with the given port. If default_uri names localhost and library_ip is
// set, the result is library_ip plus `port`. Nothing usable gives nullopt, and the caller turns to
// the network interfaces.
std::optional<QString> LinkDeviceController::addressFromConfig(const ApiResponse& config, int port)
{
    if (!config.hasStatus(200) || !config.data.is_object())
        return std::nullopt;
    const QString uri = jsonText(config.data, "default_uri");
    if (!uri.isEmpty()) {
        const QUrl url(uri, QUrl::StrictMode);
        // Thrown and not skipped, so that loadMyAddress() logs the bad setting before it falls
        // back to the interfaces.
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
    // A 192.168. address wins wherever it stands in the list; otherwise the first one found is
    // taken, in the order of the interfaces.
    for (const QString& address : found)
        if (address.startsWith(QLatin1String("192.168.")))
            return address;
    return found.isEmpty() ? QStringLiteral("localhost") : found.first();
}

QCoro::Task<void> LinkDeviceController::loadMyAddress()
{
    // The page can be closed during any wait, so self is tested after each one before a member is
    // touched.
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
    // Without a port no address can be given, so this ends here. Below, by contrast, a failed read
    // of the settings is only logged and the interfaces are tried.
    if (failure || !port) {
        log(QStringLiteral("Error loading IP: ") +
            (failure ? linkErrorText(failure, text("unknown_error"))
                     : QStringLiteral("the peer listener is not running")));
        listenerStopped_ = true;
        emit changed();
        co_return;
    }
    listenerStopped_ = false;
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
        log(QStringLiteral("Error loading IP: ") + linkErrorText(failure, text("unknown_error")));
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

// Asks for a code, remembers the pairings that already exist, starts the watch for a new one and
// then loads the address. isGenerating_ is raised before the first wait, so that generateCode()
// turns away a second press.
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
        // The address is loaded only after a code exists, so a first offer goes out with localhost
        // and the HTTP port; later ones use the address found.
        const QString address =
            myAddress_.value_or(QStringLiteral("localhost:") + QString::number(deps_.httpPort()));
        const ApiResponse reply = co_await deps_.generateCode(address, uuid, uuid);
        if (!self)
            co_return;
        const QString code = jsonText(reply.data, "code");
        if (reply.hasStatus(200) && !code.isEmpty()) {
            code_ = code;
            offerGuessed_ = false;
            // What was paired before: the installation that uses this code is the new one.
            pairingsAtOffer_.clear();
            QCoro::Task<ordered_json> listing = deps_.copyPairings();
            const ordered_json paired = co_await std::move(listing);
            if (!self)
                co_return;
            // An id of 0 stands for an entry without one. With 3 and 5 noted here, watchShare()
            // passes over both and takes a later 7 as the installation that used this code.
            for (const auto& pairing : paired)
                if (pairing.is_object() && pairing.value("id", 0) != 0)
                    pairingsAtOffer_.insert(pairing.value("id", 0));
            armWatch();
        } else {
            deps_.snackBars.error(text("link_device_error"));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure)
        log(QStringLiteral("Error generating pairing code: ") +
            linkErrorText(failure, text("unknown_error")));
    isGenerating_ = false;
    emit changed();
    // Runs after the change was reported, so the code shows while the address is still being
    // looked up.
    if (!code_.isEmpty())
        co_await loadMyAddress();
}

void LinkDeviceController::armWatch()
{
    // At most one timer is pending: a second call while watch_ is set changes nothing.
    if (!deps_.timers || watch_)
        return;
    QPointer self(this);
    watch_ = deps_.timers->start(std::chrono::milliseconds(kWatchMs), [self] {
        if (!self)
            return;
        // Cleared before the look, because watchShare() ends by calling armWatch(), which would
        // return at once if the spent timer were still noted.
        self->watch_.reset();
        runDetached(self->watchShare());
    });
}

void LinkDeviceController::stopWatch()
{
    if (watch_ && deps_.timers)
        deps_.timers->cancel(*watch_);
    watch_.reset();
}

// One look at the offer: first whether its code was guessed at too often, then whether a new
// pairing waits for its check. If neither holds, the timer is armed again; a code, once found or
// spoiled, ends the watch.
QCoro::Task<void> LinkDeviceController::watchShare()
{
    if (watching_ || shareCheck_ || code_.isEmpty())
        co_return;
    QPointer self(this);
    watching_ = true;
    // Kept to tell after the waits whether the answers still belong to the code shown.
    const QString code = code_;
    bool guessed = false;
    ordered_json paired = ordered_json::array();
    try {
        if (deps_.offerGuessed) {
            QCoro::Task<bool> asking = deps_.offerGuessed(code);
            guessed = co_await std::move(asking);
        }
        if (self && !guessed) {
            QCoro::Task<ordered_json> listing = deps_.copyPairings();
            paired = co_await std::move(listing);
        }
    } catch (const std::exception& e) {
        // After a failed read `paired` is still the empty array, so the loop below finds nothing
        // and the next look tries again.
        log(QStringLiteral("Link device: the pairings could not be read: ") +
            QString::fromUtf8(e.what()));
    }
    if (!self)
        co_return;
    watching_ = false;
    // Another code may have been made meanwhile.
    if (code_.isEmpty() || shareCheck_ || code_ != code)
        co_return;
    if (guessed) {
        log(QStringLiteral("Link device: the code took too many wrong codes and takes no more"));
        // Lets generateCode() replace the code although code_ is not empty.
        offerGuessed_ = true;
        emit changed();
        co_return;
    }
    for (const auto& pairing : paired) {
        // A pairing has its code once the other installation revealed its nonce.
        const QString checkCode = jsonText(pairing, "check_code");
        const int id = pairing.is_object() ? pairing.value("id", 0) : 0;
        // The test for id 0 comes first for a reason: value() throws on anything but an object,
        // and a nonzero id proves that this is one.
        if (id == 0 || checkCode.isEmpty() || pairing.value("confirmed", false) ||
            pairingsAtOffer_.contains(id))
            continue;
        shareCheck_ = CheckStep{id, jsonText(pairing, "name"), checkCode};
        emit changed();
        co_return;
    }
    armWatch();
}

QString LinkDeviceController::shareCheckText() const
{
    if (!shareCheck_)
        return {};
    return text("pairing_check_instruction").replace(QStringLiteral("%s"), shareCheck_->name);
}

void LinkDeviceController::confirmShare()
{
    if (shareCheck_ && !shareCheck_->code.isEmpty() && !shareConfirming_)
        runDetached(finishShare(true));
}

void LinkDeviceController::rejectShare()
{
    // Unlike confirming, rejecting needs no check code.
    if (shareCheck_ && !shareConfirming_)
        runDetached(finishShare(false));
}

// Confirms or removes the pairing under check. On failure shareCheck_ and the code stay as they
// are, so the same answer can be given again; on success both are cleared, which lets
// generateCode() make a new offer.
QCoro::Task<void> LinkDeviceController::finishShare(bool confirm)
{
    if (!shareCheck_ || shareConfirming_ || (confirm && shareCheck_->code.isEmpty()))
        co_return;
    QPointer self(this);
    // Copied before the wait, and shareConfirming_ is raised at once, so a second answer cannot
    // start while this one is under way.
    const int id = shareCheck_->id;
    shareConfirming_ = true;
    emit changed();
    std::exception_ptr failure;
    try {
        QCoro::Task<void> answering = confirm ? deps_.confirmPairing(id) : deps_.removePairing(id);
        co_await std::move(answering);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    shareConfirming_ = false;
    if (failure) {
        emit changed();
        showFailure(linkErrorText(failure, text("unknown_error")));
        co_return;
    }
    // The code served its one pairing: a next copy needs a new one.
    shareCheck_.reset();
    code_.clear();
    emit changed();
    if (confirm)
        deps_.snackBars.success(text("link_device_share_confirmed"));
    else
        deps_.snackBars.info(text("pairing_remove_success"));
}

void LinkDeviceController::showFailure(const QString& reason)
{
    deps_.snackBars.error(
        LabelText::join(text(LabelText::kKey), text("link_device_error"), reason));
}

void LinkDeviceController::setTab(int tab)
{
    // The tabs are 0 and 1; other values and the current tab are ignored without a signal.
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

// Any other stage, the empty one included, has no text.
QString LinkDeviceController::stageText() const
{
    if (stage_ == QLatin1String("verify"))
        return text("link_device_step_verify");
    if (stage_ == QLatin1String("copy"))
        return text("link_device_step_copy");
    if (stage_ == QLatin1String("finish"))
        return text("link_device_step_finish");
    if (stage_ == QLatin1String("unknown"))
        return text("link_device_step_unknown");
    return {};
}

QString LinkDeviceController::joinCheckText() const
{
    if (!joinCheck_)
        return {};
    return text("pairing_check_instruction").replace(QStringLiteral("%s"), joinCheck_->name);
}

void LinkDeviceController::setCodeInput(const QString& text)
{
    // Unchanged text sends no signal, so a bound input field writing its value back does not set
    // off another round.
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
    // Keeps the first sentence only: "Erase all. Continue?" becomes "Erase all" behind the sign,
    // and the full stop, which left() drops, is put back at the end.
    const qsizetype stop = confirmation.indexOf(QLatin1Char('.'));
    return QStringLiteral("⚠️ ") + (stop < 0 ? confirmation : confirmation.left(stop)) +
           QLatin1Char('.');
}

} // namespace vellumora
