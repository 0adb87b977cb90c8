// The joining side of a pairing: the installations found on the local network, the typed code
// sent to the one picked, the check code of both installations' keys, and the offering
// installation registered once the user confirmed it.

#include "ui/devices/pairing/device_pairing_controller.h"

#include "platform/device_info.h"
#include "providers/devices/device_addresses.h"
#include "services/api/api_request_error.h"
#include "ui/elements/sheets/snack_bar_host.h"
#include "utils/async/detached.h"
#include "utils/debug_log.h"

namespace vellumora {

namespace {

using logging::log;

// What a failed pairing request shows: the offering installation's own reason when it gave one.
QString pairingFailureText(const std::exception& error)
{
    if (const auto* request = dynamic_cast<const ApiRequestError*>(&error)) {
        if (request->response()) {
            const auto& data = request->response()->data;
            if (data.is_object() && data.contains("error") && data["error"].is_string())
                return QString::fromStdString(data["error"].get<std::string>());
        }
        return request->message();
    }
    return QString::fromUtf8(error.what());
}

std::vector<std::uint8_t> byteVector(const QByteArray& bytes)
{
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

} // namespace

void DevicePairingController::startEnterCode()
{
    runDetached(loadLocalPeers());
    setView(QStringLiteral("enterCode"));
}

void DevicePairingController::refreshInstallations()
{
    runDetached(loadLocalPeers());
}

QCoro::Task<void> DevicePairingController::loadLocalPeers()
{
    QPointer self(this);
    isLoadingPeers_ = true;
    emit changed();
    QCoro::Task<bool> start = deps_.startDiscovery();
    co_await std::move(start);
    if (!self)
        co_return;
    co_await deps_.wait(kDiscoveryWait);
    if (!self)
        co_return;
    localPeers_ = deps_.discovered();
    QList<InstallationListModel::Row> rows;
    for (const DiscoveredPeer& peer : localPeers_)
        rows.append({peer.name, peer.addresses.isEmpty() ? peer.host : peer.addresses.first()});
    installations_.setRows(std::move(rows));
    selected_ = -1;
    isLoadingPeers_ = false;
    emit changed();
}

void DevicePairingController::selectInstallation(int row)
{
    if (row < 0 || row >= localPeers_.size() || isAccepting_ || joinCheck_)
        return;
    selected_ = row;
    installations_.select(row);
    emit changed();
}

void DevicePairingController::setTypedCode(const QString& code)
{
    if (code == typedCode_)
        return;
    typedCode_ = code;
    emit changed();
}

bool DevicePairingController::canPair() const
{
    return typedCode_.trimmed().size() == 6 && !isAccepting_ && selected_ >= 0 && !joinCheck_;
}

void DevicePairingController::pair()
{
    runDetached(acceptCode());
}

void DevicePairingController::halfPaired(const QString& reason)
{
    errorSnack(reason + QStringLiteral(" ") + text("pairing_half_paired_hint"));
}

QCoro::Task<void> DevicePairingController::acceptCode()
{
    const QString code = typedCode_.trimmed();
    if (code.size() != 6 || selected_ < 0 || selected_ >= localPeers_.size() || isAccepting_ ||
        joinCheck_)
        co_return;
    const DiscoveredPeer peer = localPeers_.at(selected_);
    const auto baseUrl = device_addresses::peerUrl(peer);
    if (!baseUrl)
        co_return;
    QPointer self(this);
    isAccepting_ = true;
    emit changed();

    const QString deviceName = deps_.device.hostName();
    const pairing_keys::PublicKeys own = co_await ownKeys();
    if (!self)
        co_return;
    log(QStringLiteral("DevicePairing: acceptCode ed25519=%1B x25519=%2B device=%3")
            .arg(own.ed25519.size())
            .arg(own.x25519.size())
            .arg(deviceName));
    if (!own.complete()) {
        // Sending empty keys would leave the other side with a device it can never sync with.
        log(QStringLiteral("DevicePairing: WARNING - empty crypto keys, pairing will be "
                           "incomplete"));
        isAccepting_ = false;
        emit changed();
        errorSnack(text("pairing_keys_unavailable"));
        co_return;
    }

    std::optional<nlohmann::ordered_json> answer;
    QString failure;
    try {
        QCoro::Task<nlohmann::ordered_json> request =
            deps_.sendPairingCode(code, deviceName, own.ed25519, *baseUrl, own.x25519);
        answer = co_await std::move(request);
    } catch (const std::exception& e) {
        failure = pairingFailureText(e);
        log(QStringLiteral("DevicePairing: acceptCode error: ") + QString::fromUtf8(e.what()));
    }
    if (!self)
        co_return;
    isAccepting_ = false;
    if (!answer) {
        emit changed();
        errorSnack(failure);
        co_return;
    }
    const auto theirs = pairing_keys::offererKeys(*answer);
    if (!theirs) {
        // The other side linked us, but we cannot link it back: say so, and keep the code and
        // the selection so that nothing typed is lost.
        log(QStringLiteral("DevicePairing: WARNING - offerer keys missing from pairing response"));
        emit changed();
        halfPaired(text("pairing_offerer_keys_missing"));
        co_return;
    }
    joinCheck_ = CheckStep{peer.name.isEmpty() ? QStringLiteral("Unknown Device") : peer.name,
                           *theirs, pairing_keys::checkCode(own, *theirs), 0};
    emit changed();
}

QCoro::Task<void> DevicePairingController::confirmJoin()
{
    if (!joinCheck_ || confirming_)
        co_return;
    QPointer self(this);
    const CheckStep step = *joinCheck_;
    confirming_ = true;
    emit changed();
    QString failure;
    try {
        QCoro::Task<std::int32_t> registration = deps_.registerLinked(
            step.name.toStdString(), byteVector(step.keys.ed25519), byteVector(step.keys.x25519));
        co_await std::move(registration);
        log(QStringLiteral("DevicePairing: registered offerer \"%1\" as linked device")
                .arg(step.name));
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
        log(QStringLiteral("DevicePairing: failed to register offerer: ") + failure);
    }
    if (!self)
        co_return;
    confirming_ = false;
    if (!failure.isEmpty()) {
        // Back to the code entry with the code and the selection kept.
        joinCheck_.reset();
        emit changed();
        halfPaired(failure);
        co_return;
    }
    typedCode_.clear();
    joinCheck_.reset();
    selected_ = -1;
    installations_.select(-1);
    setView(QStringLiteral("devices"));
    deps_.snackBars.success(text("pairing_success"));
    co_await loadDevices();
}

} // namespace vellumora
