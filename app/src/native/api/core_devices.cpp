#include "src/native/api/core_devices.h"

#include "src/native/call_frame.h"

#include <cmath>
#include <stdexcept>

namespace vellumora::native {

using namespace protocol;

QCoro::Task<CorePairingOffer> deviceGeneratePairingOffer(const std::string& deviceName,
                                                         const std::string& libraryUuid)
{
    return callCore<DeviceGeneratePairingOffer>(deviceName, libraryUuid, Unset{}, Unset{}, Unset{});
}

QCoro::Task<std::string> devicePairingOfferState(const std::string& code)
{
    return callCore<DevicePairingOfferState>(code);
}

QCoro::Task<std::vector<CoreLinkedDevice>> deviceListLinked()
{
    return callCore<DeviceListLinked>();
}

QCoro::Task<void> deviceRemoveLinked(std::int32_t deviceId)
{
    co_await callCore<DeviceRemoveLinked>(deviceId);
}

QCoro::Task<std::int32_t> deviceRegisterLinked(const std::string& name,
                                               const std::vector<std::uint8_t>& ed25519PublicKey,
                                               const std::vector<std::uint8_t>& x25519PublicKey)
{
    return callCore<DeviceRegisterLinked>(name, ed25519PublicKey, x25519PublicKey);
}

QCoro::Task<void> deviceConfirmLinked(std::int32_t deviceId)
{
    co_await callCore<DeviceConfirmLinked>(deviceId);
}

QCoro::Task<std::uint32_t> deviceSyncApprove(const std::vector<std::int32_t>& opIds)
{
    return callCore<DeviceSyncApprove>(opIds);
}

QCoro::Task<std::uint32_t> deviceSyncApproveAll()
{
    return callCore<DeviceSyncApproveAll>();
}

QCoro::Task<std::uint32_t> deviceSyncBackfill()
{
    return callCore<DeviceSyncBackfill>();
}

QCoro::Task<std::vector<CorePendingReviewOp>> deviceSyncPendingReview()
{
    return callCore<DeviceSyncPendingReview>();
}

QCoro::Task<std::uint32_t> deviceSyncReject(const std::vector<std::int32_t>& opIds)
{
    return callCore<DeviceSyncReject>(opIds);
}

QCoro::Task<std::uint32_t> deviceSyncRejectAll()
{
    return callCore<DeviceSyncRejectAll>();
}

QCoro::Task<std::uint32_t> deviceSyncReset()
{
    return callCore<DeviceSyncReset>();
}

CoreSyncResult syncResultFromJson(const nlohmann::json& answer)
{
    if (!answer.is_object())
        throw std::invalid_argument("The sync answer is not a JSON object");
    const auto count = [&](const char* key) -> std::int64_t {
        if (!answer.contains(key) || answer[key].is_null())
            return 0;
        if (!answer[key].is_number())
            throw std::invalid_argument(std::string("\"") + key + "\" is not a number");
        if (answer[key].is_number_float())
            return static_cast<std::int64_t>(std::trunc(answer[key].get<double>()));
        return answer[key].get<std::int64_t>();
    };
    const auto flag = answer.value("level_unanswered", nlohmann::json(false));
    if (!flag.is_boolean() && !flag.is_null())
        throw std::invalid_argument("\"level_unanswered\" is not true or false");
    const bool unanswered = flag.is_boolean() && flag.get<bool>();
    return CoreSyncResult{count("sent_count"), count("received_count"),
                          count("pending_review_count"), unanswered};
}

} // namespace vellumora::native
