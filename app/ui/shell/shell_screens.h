#pragma once

namespace vellumora {

class AppRouter;
class AppState;
class ScreenRegistry;

// The onboarding tour, the feedback form and the web page screen, with the services they use.
void registerShellScreens(ScreenRegistry& screens, AppState& state, AppRouter& router);

} // namespace vellumora
