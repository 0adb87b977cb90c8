#pragma once

#include "protocol/call.h"
#include "protocol/records/device_records.h"

namespace vellumora::protocol {

// The three options after the library UUID are never filled by the application.
struct DeviceGeneratePairingOffer
    : Call<CallId::deviceGeneratePairingOffer, CorePairingOffer, std::string /*deviceName*/,
           std::string /*libraryUuid*/, Unset, Unset, Unset>
{
};
struct DeviceListLinked : Call<CallId::deviceListLinked, std::vector<CoreLinkedDevice>>
{
};
struct DeviceRemoveLinked : Call<CallId::deviceRemoveLinked, Unit, std::int32_t /*deviceId*/>
{
};
// Links an installation known by its keys alone, unconfirmed and without a check code: no sync
// runs with it until it is paired (the local API's POST /api/devices/pair/join); answers its id.
struct DeviceRegisterLinked : Call<CallId::deviceRegisterLinked, std::int32_t, std::string /*name*/,
                                   Bytes /*ed25519PublicKey*/, Bytes /*x25519PublicKey*/>
{
};
// Either side, once its user compared the check code of the pairing on both screens. Fails for
// a device without a check code.
struct DeviceConfirmLinked : Call<CallId::deviceConfirmLinked, Unit, std::int32_t /*deviceId*/>
{
};
// Where the offer with this code stands, for its offering screen: "open", "used", "expired",
// "guessed" (it took too many wrong codes and takes no more), or "unknown".
struct DevicePairingOfferState
    : Call<CallId::devicePairingOfferState, std::string, std::string /*code*/>
{
};
struct DeviceSyncApprove
    : Call<CallId::deviceSyncApprove, std::uint32_t, std::vector<std::int32_t> /*opIds*/>
{
};
struct DeviceSyncApproveAll : Call<CallId::deviceSyncApproveAll, std::uint32_t>
{
};
struct DeviceSyncBackfill : Call<CallId::deviceSyncBackfill, std::uint32_t>
{
};
struct DeviceSyncPendingReview
    : Call<CallId::deviceSyncPendingReview, std::vector<CorePendingReviewOp>>
{
};
struct DeviceSyncReject
    : Call<CallId::deviceSyncReject, std::uint32_t, std::vector<std::int32_t> /*opIds*/>
{
};
struct DeviceSyncRejectAll : Call<CallId::deviceSyncRejectAll, std::uint32_t>
{
};
struct DeviceSyncReset : Call<CallId::deviceSyncReset, std::uint32_t>
{
};

} // namespace vellumora::protocol
