// The identity family: the library's end-to-end keys and sealed blobs. Public keys travel as
// lower-case hexadecimal, sealed blobs as standard base64 (crypto::IdentityService).

#include "core/abi/call_registry.h"
#include "core/core_context.h"
#include "core/crypto/sodium_support.h"
#include "protocol/calls/system_calls.h"

#include <nlohmann/json.hpp>

using namespace vellumora;
using core::CoreContext;

namespace {
std::string hex(const std::array<std::uint8_t, 32>& key)
{
    return core::crypto::toHex(key.data(), key.size());
}
} // namespace

VL_CORE_CALLS(identity)
{
    registry.on<protocol::InitIdentityFfi>([](const std::string& libraryUuid) {
        bool created = false;
        CoreContext::instance().initIdentity(libraryUuid, created);
        return std::string(created ? "Identity created" : "Identity loaded");
    });

    registry.on<protocol::ConfirmRegenerateIdentityFfi>([](const std::string& libraryUuid) {
        bool replaced = false;
        CoreContext::instance().regenerateIdentity(libraryUuid, replaced);
        return std::string(replaced ? "Identity regenerated"
                                    : "Identity still decrypts; it was kept");
    });

    registry.on<protocol::GetPublicKeysFfi>([] {
        const auto identity = CoreContext::instance().identity();
        nlohmann::ordered_json keys;
        keys["ed25519"] = identity ? nlohmann::ordered_json(hex(identity->ed25519)) : nullptr;
        keys["x25519"] = identity ? nlohmann::ordered_json(hex(identity->x25519)) : nullptr;
        return keys.dump();
    });

    registry.on<protocol::GetLocalX25519PublicKey>([]() -> std::optional<std::string> {
        const auto identity = CoreContext::instance().identity();
        if (!identity)
            return std::nullopt;
        return hex(identity->x25519);
    });

    registry.on<protocol::SealBlob>([](const std::string& recipientKey, const std::string& plain) {
        return core::crypto::IdentityService::seal(recipientKey, plain);
    });

    registry.on<protocol::OpenBlob>(
        [](const std::string& sealed) { return CoreContext::instance().openBlob(sealed); });
}
