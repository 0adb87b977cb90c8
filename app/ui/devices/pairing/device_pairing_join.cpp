// The joining side of a pairing: the installations found on the local network, the typed code
// the own core pairs with at the one picked, and the check code of the pairing, which the user
// compares before the offering installation is confirmed here.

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
    // Tries the most specific text first: the "error" string in the response body, then the
    // request's own message, then what() for any other exception. The type checks on the body
    // matter because it comes from elsewhere and need not be an object.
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

// A missing field and one that is not a string both give an empty string, so the caller has a
// single case to test.
QString answerText(const nlohmann::ordered_json& answer, const char* name)
{
    const auto it = answer.find(name);
    return it != answer.end() && it->is_string() ? QString::fromStdString(it->get<std::string>())
                                                 : QString();
}

} // namespace

void DevicePairingController::startEnterCode()
{
    // The task runs up to its first suspension right here, so isLoadingPeers_ is already set when
    // the view changes.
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
    // The rows are built in the order of localPeers_, so a row number from the view is also the
    // index of its peer. Both must be replaced together.
    localPeers_ = deps_.discovered();
    QList<InstallationListModel::Row> rows;
    for (const DiscoveredPeer& peer : localPeers_)
        rows.append({peer.name, peer.addresses.isEmpty() ? peer.host : peer.addresses.first()});
    installations_.setRows(std::move(rows));
    // The old selection was an index into the previous list and could now point at a different
    // installation, so the user has to pick again.
    selected_ = -1;
    isLoadingPeers_ = false;
    emit changed();
}

void DevicePairingController::selectInstallation(int row)
{
    // The choice is frozen while a code is being sent and while a check code waits for its answer.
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
    // Surrounding blanks do not count: " 123456 " has eight characters but passes with six. Only
    // the length is tested here, not which characters were typed.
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
    // Repeats the conditions of canPair because the view can call pair() at any time, and adds the
    // upper bound that the index below needs.
    if (code.size() != 6 || selected_ < 0 || selected_ >= localPeers_.size() || isAccepting_ ||
        joinCheck_)
        co_return;
    // A copy, since a refresh during the request may replace localPeers_.
    const DiscoveredPeer peer = localPeers_.at(selected_);
    const auto baseUrl = device_addresses::peerUrl(peer);
    if (!baseUrl)
        co_return;
    QPointer self(this);
    isAccepting_ = true;
    emit changed();

    const QString deviceName = deps_.device.hostName();
    const QString name = peer.name.isEmpty() ? QStringLiteral("Unknown Device") : peer.name;
    log(QStringLiteral("DevicePairing: acceptCode device=%1").arg(deviceName));
    std::optional<nlohmann::ordered_json> answer;
    QString failure;
    try {
        QCoro::Task<QString> uuidTask = deps_.libraryUuid();
        const QString uuid = co_await std::move(uuidTask);
        if (!self)
            co_return;
        QCoro::Task<nlohmann::ordered_json> request =
            deps_.sendPairingCode(code, deviceName, *baseUrl, name, uuid);
        answer = co_await std::move(request);
    } catch (const std::exception& e) {
        failure = pairingFailureText(e);
        log(QStringLiteral("DevicePairing: acceptCode error: ") + QString::fromUtf8(e.what()));
    }
    // Covers both ways out of the try block; the catch above uses locals only, so it may run even
    // if the controller is gone.
    if (!self)
        co_return;
    // Cleared before the outcome is examined, so a failed attempt leaves the user free to try
    // again.
    isAccepting_ = false;
    const QString checkCode = answer ? answerText(*answer, "check_code") : QString();
    std::optional<std::int32_t> deviceId;
    if (answer && answer->contains("id") && (*answer)["id"].is_number_integer())
        deviceId = (*answer)["id"].get<std::int32_t>();
    // The check step needs the code to show and the id to confirm or remove, so an answer lacking
    // either is reported as missing keys. failure holds text only when the request threw.
    if (!answer || checkCode.isEmpty() || !deviceId) {
        // Without a code there is nothing the users could compare: no confirmation is offered.
        emit changed();
        errorSnack(answer ? text("pairing_offerer_keys_missing") : failure);
        co_return;
    }
    // Opens the check step. While it is set, canPair is false and neither another installation nor
    // another code is accepted.
    joinCheck_ = CheckStep{name, checkCode, *deviceId};
    emit changed();
}

} // namespace vellumora
