#pragma once

#include <memory>

namespace vellumora {

class AppRouter;
class AppState;
class ScreenRegistry;

// The add form with the services it uses. The router is made after its screens are registered:
// the factories read it when they run.
void registerAddBookScreens(ScreenRegistry& screens, AppState& state,
                            const std::unique_ptr<AppRouter>& router);

} // namespace vellumora
