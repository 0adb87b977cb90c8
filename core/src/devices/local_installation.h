#pragma once

#include "core/devices/device_keys.h"
#include "core/store/database.h"

#include <functional>
#include <memory>
#include <optional>

namespace vellumora::core::devices {

// What the device code needs of one installation: its database and, once the library's identity
// is initialised, its keys. Taken whole at the start of each request or call, so a
// re-initialisation never pulls the file from under it. Tests build two of them in one process.
struct LocalInstallation
{
    std::shared_ptr<store::Database> database;
    std::optional<DeviceKeys> keys;

    // The installation of the core's process-wide state; CoreError before initBackend.
    static LocalInstallation current();
    // The keys; CoreError when the library has no identity yet.
    const DeviceKeys& requireKeys() const;
};

using InstallationProvider = std::function<LocalInstallation()>;

} // namespace vellumora::core::devices
