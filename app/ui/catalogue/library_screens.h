#pragma once

#include <memory>

namespace vellumora {

class AppRouter;
class AppState;
class ScreenRegistry;

// The library page with its book lists, and the cover loading they share (covers on "/api"
// paths are joined to the API client's address). The router is made after its screens are
// registered: the factories read it when they run.
void registerLibraryScreens(ScreenRegistry& screens, AppState& state,
                            const std::unique_ptr<AppRouter>& router);

} // namespace vellumora
