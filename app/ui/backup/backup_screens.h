#pragma once

#include <memory>

namespace vellumora {

class AppRouter;
class AppState;
class ScreenRegistry;

// The migration wizard ("/settings/migration-wizard") and, until the settings screen is built,
// a settings page holding the backup and data group. The router is made after its screens are
// registered: the factories read it when they run.
void registerBackupScreens(ScreenRegistry& screens, AppState& state,
                           const std::unique_ptr<AppRouter>& router);

} // namespace vellumora
