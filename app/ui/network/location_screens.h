#pragma once

namespace vellumora {

class AppState;
class RouteTable;
class ScreenRegistry;

// The library location page ("/settings/location") with the city picker it opens.
void registerLocationRoutes(RouteTable& table);
void registerLocationScreens(ScreenRegistry& screens, AppState& state);

} // namespace vellumora
