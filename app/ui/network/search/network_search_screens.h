#pragma once

namespace vellumora {

class AppState;
class ScreenRegistry;

// The search for a book across the connected libraries, over the application's shared state.
void registerNetworkSearchScreens(ScreenRegistry& screens, AppState& state);

} // namespace vellumora
