#pragma once

#include <memory>

namespace vellumora {

class AppRouter;
class AppState;
class ScreenRegistry;

// The online search of the outside catalogues ("/search/external"). The router is made after its
// screens are registered: the factory reads it when it runs.
void registerExternalSearchScreens(ScreenRegistry& screens, AppState& state,
                                   const std::unique_ptr<AppRouter>& router);

} // namespace vellumora
