// The C exports of the core library.

#include "native_lib_app.h"

#include "core/abi/dispatcher.h"
#include "core/base/reply_channel.h"
#include "core/http/local_server.h"
#include "core/peers/search/catalogue_write_behind.h"
#include "core/peers/search/peer_profile_read.h"
#include "core/relay/relay_poller.h"
#include "protocol/interface_constant.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <sodium.h>

using namespace vellumora;

namespace {
std::atomic<void*> g_runtimeData{nullptr};

void shutdownCore(void*)
{
    core::http::LocalServer::instance().stop();
    // Catalogue copies that searches read are stored before the core goes.
    core::peers::PeerProfileRead::drain();
    core::peers::CatalogueWriteBehind::drain();
    core::relay::RelayPoller::instance().stop();
    core::Dispatcher::shutdown();
    core::ReplyChannel::setDelivery(nullptr);
}
} // namespace

extern "C" {

VL_CORE_EXPORT int32_t vl_core_interface_constant(void)
{
    return protocol::kInterfaceConstant;
}

VL_CORE_EXPORT void vl_core_dispatch(int32_t function_id, int64_t reply_port, uint8_t* arguments,
                                     int32_t /*capacity*/, int32_t length)
{
    core::Dispatcher::dispatch(function_id, reply_port, arguments, length);
}

VL_CORE_EXPORT uint8_t* vl_core_buffer_alloc(int32_t capacity)
{
    return static_cast<uint8_t*>(std::malloc(capacity > 0 ? static_cast<size_t>(capacity) : 1));
}

VL_CORE_EXPORT uint8_t* vl_core_buffer_grow(uint8_t* buffer, int32_t old_capacity,
                                            int32_t new_capacity)
{
    // Arguments may hold secrets (a backup passphrase): the old block is wiped, not just freed.
    auto* grown = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(new_capacity)));
    if (!grown)
        std::abort(); // out of memory while writing arguments: nothing sensible is left to do
    const int32_t kept = old_capacity < new_capacity ? old_capacity : new_capacity;
    if (buffer && kept > 0) {
        std::memcpy(grown, buffer, static_cast<size_t>(kept));
        sodium_memzero(buffer, static_cast<size_t>(old_capacity));
    }
    std::free(buffer);
    return grown;
}

VL_CORE_EXPORT void vl_core_buffer_release(uint8_t* buffer)
{
    std::free(buffer);
}

VL_CORE_EXPORT void vl_core_set_delivery(vl_core_deliver_fn deliver)
{
    core::ReplyChannel::setDelivery(deliver);
}

VL_CORE_EXPORT intptr_t vl_core_runtime_init(void* runtime_data)
{
    g_runtimeData.store(runtime_data);
    return 0;
}

VL_CORE_EXPORT vl_core_shutdown_fn vl_core_shutdown_hook(void)
{
    return &shutdownCore;
}

} // extern "C"
