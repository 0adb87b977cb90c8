/*
 * Registers a path without a screen of its own: it resolves to the settings screen, with an
 * argument that names the group to open.
 */
#include "location_screens.h"

#include "ui/frame/route_table.h"

namespace vellumora {

void registerLocationRoutes(RouteTable& table)
{
    table.add({QStringLiteral("/settings/location"), true, nullptr, [](const RouteRequest&) {
                   return RouteScreen{QStringLiteral("SettingsScreen"),
                                      {{QStringLiteral("openGroup"), QStringLiteral("languages")}},
                                      {},
                                      false};
               }});
}

} // namespace vellumora
