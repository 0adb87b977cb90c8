#pragma once

// The core of an installation loaded into the test's own process through the bridge, as the
// application in bridge mode loads it: only the bridge writes and restores encrypted archives.
// One at a time in a process.

#include "support/installation.h"

namespace vellumora::scenarios {

InProcessCore bridgeCore();

} // namespace vellumora::scenarios
