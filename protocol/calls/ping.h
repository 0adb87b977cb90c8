#pragma once

#include "protocol/call.h"

namespace vellumora::protocol {

// The core's own no-argument call; it answers unit at once.
struct CorePing : Call<CallId::corePing, Unit>
{
};

} // namespace vellumora::protocol
