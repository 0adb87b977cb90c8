#pragma once

#include <memory>

namespace vellumora {

class AppRouter;
class AppState;
class ScreenRegistry;

// The onboarding tour, the feedback form and the web page screen, with the services they use.
// The router is made after its screens are registered: the factories read it when they run.
void registerShellScreens(ScreenRegistry& screens, AppState& state,
                          const std::unique_ptr<AppRouter>& router);

} // namespace vellumora
