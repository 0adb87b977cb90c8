#pragma once

#include <memory>

namespace vellumora {

class AppRouter;
class AppState;
class ScreenRegistry;

// The migration wizard ("/settings/migration-wizard"). The router is made after its screens are
// registered: the factory reads it when it runs.
void registerBackupScreens(ScreenRegistry& screens, AppState& state,
                           const std::unique_ptr<AppRouter>& router);

} // namespace vellumora
