#pragma once

#include <memory>

namespace vellumora {

class AppRouter;
class AppState;
class ScreenRegistry;

// The collection pages that are no route: the shared list import ("ImportSharedListScreen",
// opened from the library's quick actions). The router is made after its screens are
// registered: the factories read it when they run.
void registerCollectionScreens(ScreenRegistry& screens, AppState& state,
                               const std::unique_ptr<AppRouter>& router);

} // namespace vellumora
