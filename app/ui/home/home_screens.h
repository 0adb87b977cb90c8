#pragma once

#include <memory>

namespace vellumora {

class AppRouter;
class AppState;
class ScreenRegistry;

// The statistics page and the dashboard (which shows its statistics tab). The router is made
// after its screens are registered: the factories read it when they run.
void registerHomeScreens(ScreenRegistry& screens, AppState& state,
                         const std::unique_ptr<AppRouter>& router);

} // namespace vellumora
