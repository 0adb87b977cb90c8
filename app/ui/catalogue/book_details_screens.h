#pragma once

#include <memory>

namespace vellumora {

class AppRouter;
class AppState;
class ScreenRegistry;

// A book's details page with the services it uses. The router is made after its screens are
// registered: the factory reads it when it runs.
void registerBookDetailsScreens(ScreenRegistry& screens, AppState& state,
                                const std::unique_ptr<AppRouter>& router);

} // namespace vellumora
