#pragma once

#include <memory>

namespace vellumora {

class AppRouter;
class AppState;
class ScreenRegistry;
class ShellController;

// The onboarding tour, the feedback form and the web page screen, with the services they use.
// The router is made after its screens are registered: the factories read it when they run.
void registerShellScreens(ScreenRegistry& screens, AppState& state,
                          const std::unique_ptr<AppRouter>& router);

// Gives the navigation shell its quick actions (and the parts that follow the shell's pages).
void attachShellParts(ShellController& shell, AppState& state, AppRouter& router);

} // namespace vellumora
