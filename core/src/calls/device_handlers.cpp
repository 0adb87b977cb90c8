// The device family: pairing offers, linked devices and the review of operations received from
// them. The pairing itself and the sync run over HTTP (devices/device_peer_routes.h and the local
// API's device routes).

#include "core/abi/call_registry.h"
#include "core/base/core_error.h"
#include "core/core_context.h"
#include "core/devices/linked_device_repository.h"
#include "core/devices/pairing_offers.h"
#include "core/devices/peer_listener_demand.h"
#include "core/devices/sync/sync_backfill.h"
#include "core/devices/sync/sync_queue.h"
#include "core/devices/sync/sync_review.h"
#include "core/devices/sync_signature.h"
#include "core/store/sql/text_limits.h"
#include "protocol/calls/device_calls.h"

#include <iostream>

using namespace vellumora;
using core::CoreContext;
using core::CoreError;
namespace devices = core::devices;

namespace {

// The listener runs while an offer waits or a confirmed device syncs: a change of either says so.
void reconcileDeviceListener()
{
    // Callers come here after their own change has gone through. An exception passed on would
    // report a created offer or a removed device as failed, so it is logged and the call still
    // succeeds.
    try {
        devices::PeerListenerDemand::instance().reconcile();
    } catch (const std::exception& e) {
        std::clog << "Device listener: " << e.what() << std::endl;
    }
}

} // namespace

// Handlers that change what the listener depends on (a new offer, a confirmed or removed device)
// end with reconcileDeviceListener. The listing, review and queue handlers leave the listener
// alone.
VL_CORE_CALLS(devices)
{
    // The three Unset parameters hold their places in the call's signature; their values are
    // ignored.
    registry.on<protocol::DeviceGeneratePairingOffer>([](const std::string& deviceName,
                                                         const std::string& libraryUuid,
                                                         protocol::Unset, protocol::Unset,
                                                         protocol::Unset) {
        // Checked before the identity is touched, so a refused call creates no keys.
        if (libraryUuid.empty())
            throw CoreError("A library UUID is required for a pairing offer");
        auto& context = CoreContext::instance();
        // The joining device receives our keys in the pairing answer: make sure they exist.
        if (!context.identity()) {
            // `created` only receives the output of initIdentity. The offer is made the same way
            // whether the keys are new or not.
            bool created = false;
            context.initIdentity(libraryUuid, created);
        }
        auto db = context.database();
        // The current time is passed in, and the expiry comes back with the offer.
        // DevicePairingOfferState reads the same clock, so both calls judge an offer on one time
        // scale.
        const auto offer = devices::PairingOffers(*db).create(deviceName, libraryUuid,
                                                              devices::SyncSignature::unixNow());
        // Runs after the offer is created, so that the listener's demand can take it into account.
        // Reconciling earlier would leave the new offer out.
        reconcileDeviceListener();
        return protocol::CorePairingOffer{offer.code, static_cast<std::uint64_t>(offer.expiresAt)};
    });

    // The return type is spelled out because the branches return string literals; without it the
    // lambda would return a `const char*`.
    registry.on<protocol::DevicePairingOfferState>([](const std::string& code) -> std::string {
        auto db = CoreContext::instance().database();
        const auto state =
            devices::PairingOffers(*db).state(code, devices::SyncSignature::unixNow());
        // A code without an offer is an ordinary answer here, not an error, so a caller can ask
        // about any code.
        if (!state)
            return "unknown";
        // The words returned here are what the caller sees, so renaming an enumerator must not
        // change them. A new state needs its own case, or it is reported as "unknown" by the
        // return after the switch.
        switch (*state) {
        case devices::PairingOfferState::open:
            return "open";
        case devices::PairingOfferState::used:
            return "used";
        case devices::PairingOfferState::expired:
            return "expired";
        case devices::PairingOfferState::guessed:
            return "guessed";
        }
        return "unknown";
    });

    registry.on<protocol::DeviceListLinked>([] {
        auto db = CoreContext::instance().database();
        devices::LinkedDeviceRepository repository(*db);
        // Must come before list(), so that expired devices are gone from the answer. It also means
        // that this listing can change the database.
        repository.dropExpired();
        return repository.list();
    });

    registry.on<protocol::DeviceRegisterLinked>(
        [](const std::string& name, const protocol::Bytes& ed25519, const protocol::Bytes& x25519) {
            // The limit counts bytes, not characters: a name of ten "é" in UTF-8 measures 20. The
            // listener is not reconciled after linking, since a device matters to it only once
            // confirmed.
            if (name.empty() || name.size() > core::store::TextLimits::kMaxTextBytes)
                throw CoreError("A linked device needs a name of 1 to " +
                                std::to_string(core::store::TextLimits::kMaxTextBytes) + " bytes");
            auto db = CoreContext::instance().database();
            return devices::LinkedDeviceRepository(*db).link(name, ed25519, x25519);
        });

    registry.on<protocol::DeviceConfirmLinked>([](std::int32_t deviceId) {
        auto db = CoreContext::instance().database();
        using Confirmation = devices::LinkedDeviceRepository::Confirmation;
        // Both failure outcomes throw before the listener is reconciled, so it is asked to adjust
        // only after a confirmation that went through.
        const auto outcome = devices::LinkedDeviceRepository(*db).confirm(deviceId);
        if (outcome == Confirmation::notFound)
            throw CoreError("Linked device " + std::to_string(deviceId) + " not found");
        if (outcome == Confirmation::noCheckCode)
            throw CoreError("Linked device " + std::to_string(deviceId) +
                            " has no check code to compare: pair it again");
        reconcileDeviceListener();
    });

    registry.on<protocol::DeviceRemoveLinked>([](std::int32_t deviceId) {
        auto db = CoreContext::instance().database();
        // A false result means that there was no such device and becomes an error. After a real
        // removal the listener is reconciled, because the device may have been the last one that
        // needed it.
        if (!devices::LinkedDeviceRepository(*db).remove(deviceId))
            throw CoreError("Linked device " + std::to_string(deviceId) + " not found");
        reconcileDeviceListener();
    });

    // Acts on the listed operations only; DeviceSyncApproveAll needs no ids. The two reject calls
    // are split the same way.
    registry.on<protocol::DeviceSyncApprove>([](const std::vector<std::int32_t>& ids) {
        auto db = CoreContext::instance().database();
        return devices::SyncReview(*db).approve(ids);
    });

    registry.on<protocol::DeviceSyncApproveAll>([] {
        auto db = CoreContext::instance().database();
        return devices::SyncReview(*db).approveAll();
    });

    registry.on<protocol::DeviceSyncReject>([](const std::vector<std::int32_t>& ids) {
        auto db = CoreContext::instance().database();
        return devices::SyncReview(*db).reject(ids);
    });

    registry.on<protocol::DeviceSyncRejectAll>([] {
        auto db = CoreContext::instance().database();
        return devices::SyncReview(*db).rejectAll();
    });

    registry.on<protocol::DeviceSyncBackfill>([] {
        auto db = CoreContext::instance().database();
        return devices::SyncBackfill(*db).run();
    });

    // Reads the waiting operations from SyncQueue, while the decisions on them go through
    // SyncReview.
    registry.on<protocol::DeviceSyncPendingReview>([] {
        auto db = CoreContext::instance().database();
        return devices::SyncQueue(*db).pendingReview();
    });

    registry.on<protocol::DeviceSyncReset>([] {
        auto db = CoreContext::instance().database();
        return devices::SyncQueue(*db).reset();
    });
}
