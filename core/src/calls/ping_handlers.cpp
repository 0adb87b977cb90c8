#include "core/abi/call_registry.h"
#include "protocol/calls/ping.h"

VL_CORE_CALLS(ping)
{
    registry.on<vellumora::protocol::CorePing>([] {});
}
