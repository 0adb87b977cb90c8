// The relay method of FfiService: this library's relay mailbox as the hub directory state
// publishes it.

#include "services/bridge/ffi_service.h"
#include "services/bridge/ffi_service_policy.h"
#include "src/native/api/core_relay.h"

namespace vellumora {

QCoro::Task<std::optional<protocol::CoreRelayConfig>> FfiService::getRelayConfig()
{
    return ffi_policy::withFallback("getRelayConfig", std::nullopt,
                                    [] { return native::getRelayConfigFfi(); });
}

} // namespace vellumora
