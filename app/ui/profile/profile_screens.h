#pragma once

#include <memory>

namespace vellumora {

class AppRouter;
class AppState;
class ScreenRegistry;

// The library's own page ("ProfileScreen", on /profile). The router is made after its screens
// are registered: the factory reads it when it runs.
void registerProfileScreens(ScreenRegistry& screens, AppState& state,
                            const std::unique_ptr<AppRouter>& router);

} // namespace vellumora
