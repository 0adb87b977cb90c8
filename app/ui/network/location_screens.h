#pragma once

namespace vellumora {

class RouteTable;

// "/settings/location": the settings page with its languages and location group open (the
// country, the city and whether it is shared live there).
void registerLocationRoutes(RouteTable& table);

} // namespace vellumora
