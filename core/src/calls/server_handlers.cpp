#include "core/abi/call_registry.h"
#include "core/http/local_server.h"
#include "protocol/calls/system_calls.h"

VL_CORE_CALLS(server)
{
    registry.on<vellumora::protocol::StartServer>([](std::uint16_t port) {
        return vellumora::core::http::LocalServer::instance().start(port);
    });
}
