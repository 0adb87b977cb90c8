#include "location_screens.h"

#include "location_screen_controller.h"
#include "services/city_repository.h"
#include "ui/frame/app_router.h"
#include "ui/frame/app_state.h"
#include "ui/frame/route_table.h"

namespace vellumora {

void registerLocationRoutes(RouteTable& table)
{
    table.add({QStringLiteral("/settings/location"), true, nullptr, [](const RouteRequest&) {
                   return RouteScreen{QStringLiteral("LocationScreen"), {}, {}, false};
               }});
}

void registerLocationScreens(ScreenRegistry& screens, AppState& state)
{
    AppState* s = &state;
    screens.add(QStringLiteral("LocationScreen"),
                QUrl(QStringLiteral("qrc:/Vellumora/Ui/ui/network/LocationScreen.qml")),
                [s](const RoutePage::Contents&) -> QObject* {
                    return new LocationScreenController(s->hubDirectory(), CityRepository::shared(),
                                                        s->settings(), s->snackBars());
                });
}

} // namespace vellumora
