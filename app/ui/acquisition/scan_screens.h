#pragma once

#include <memory>

namespace vellumora {

class AppRouter;
class AppState;
class ScreenRegistry;

// The ISBN capture screen, single and batch.
void registerScanScreens(ScreenRegistry& screens, AppState& state,
                         const std::unique_ptr<AppRouter>& router);

} // namespace vellumora
