#pragma once

#include <memory>

namespace vellumora {

class AppRouter;
class AppState;
class ScreenRegistry;

// The linked-devices page (pairing, linked devices, sync) and the review of what linked devices
// sent, over the application's shared state. The router is made after its screens are
// registered: the factories read it when they run.
void registerDeviceScreens(ScreenRegistry& screens, AppState& state,
                           const std::unique_ptr<AppRouter>& router);

} // namespace vellumora
