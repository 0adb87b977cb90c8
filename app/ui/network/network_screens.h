#pragma once

#include <QPointer>

#include <memory>

namespace vellumora {

class AppRouter;
class AppState;
class MyNetworkController;
class ScreenRegistry;

// The my-network tab's state over the application's shared objects, not started yet.
MyNetworkController* makeMyNetworkController(AppState& state, QPointer<AppRouter> router);

// The network page with its my-network tab, a connected library's catalogue and a library's
// details, over the application's shared state. The router is
// made after its screens are registered: the factories read it when they run.
void registerNetworkScreens(ScreenRegistry& screens, AppState& state,
                            const std::unique_ptr<AppRouter>& router);

} // namespace vellumora
