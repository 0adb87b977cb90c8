#include "ui/backup/backup_screens.h"

#include "ui/backup/backup_group_controller.h"
#include "ui/frame/app_router.h"
#include "ui/frame/app_state.h"
#include "ui/frame/route_page.h"
#include "utils/detached.h"

namespace vellumora {

namespace {

std::function<void(QString)> pusher(const std::unique_ptr<AppRouter>* router)
{
    return [router](QString location) {
        if (AppRouter* nav = router->get())
            runDetached(nav->push(std::move(location)));
    };
}

} // namespace

void registerBackupScreens(ScreenRegistry& screens, AppState& state,
                           const std::unique_ptr<AppRouter>& router)
{
    AppState* s = &state;
    const std::unique_ptr<AppRouter>* r = &router;
    screens.add(QStringLiteral("MigrationWizardScreen"),
                QUrl(QStringLiteral("qrc:/Vellumora/Ui/ui/backup/MigrationWizardScreen.qml")),
                [s, r](const RoutePage::Contents&) -> QObject* {
                    return new MigrationWizardController(s->importActions(), pusher(r));
                });
}

} // namespace vellumora
