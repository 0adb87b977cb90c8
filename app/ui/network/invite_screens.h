#pragma once

#include <memory>

namespace vellumora {

class AppRouter;
class AppState;
class ScreenRegistry;

// The invite acceptance page, the QR scanner page and the page with this library's code, with
// the services they use. The router is
// made after its screens are registered: the factories read it when they run.
void registerInviteScreens(ScreenRegistry& screens, AppState& state,
                           const std::unique_ptr<AppRouter>& router);

} // namespace vellumora
