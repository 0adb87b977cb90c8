#pragma once

#include <memory>

namespace vellumora {

class AppRouter;
class AppState;
class ScreenRegistry;

// The notification centre, with the provider, the settings and the peer list it uses. The router
// is made after its screens are registered: the factories read it when they run.
void registerNotificationsScreens(ScreenRegistry& screens, AppState& state,
                                  const std::unique_ptr<AppRouter>& router);

} // namespace vellumora
