#pragma once

#include "ui/devices/link/link_device_controller.h"

namespace vellumora {

class ApiService;

// The link-device page over the application's API client, the library UUID of the secure store,
// the core's identity and this machine's network interfaces. `api` outlives the page.
LinkDeviceController::Deps linkDeviceDeps(ApiService& api, SnackBarHost& snackBars,
                                          std::function<QString(const QString&)> translate,
                                          std::function<void()> close);

} // namespace vellumora
