#include "ui/collections/collection_screens.h"

#include "providers/book_refresh_notifier.h"
#include "providers/hub_catalog_sync.h"
#include "providers/theme_provider.h"
#include "services/translation_service.h"
#include "ui/collections/import_shared_list_controller.h"
#include "ui/frame/app_router.h"
#include "ui/frame/app_state.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>

namespace vellumora {

void registerCollectionScreens(ScreenRegistry& screens, AppState& state,
                               const std::unique_ptr<AppRouter>& router)
{
    AppState* s = &state;
    const std::unique_ptr<AppRouter>* r = &router;
    screens.add(QStringLiteral("ImportSharedListScreen"),
                QUrl(QStringLiteral("qrc:/Vellumora/Ui/ui/collections/ImportSharedListScreen.qml")),
                [s, r](const RoutePage::Contents&) -> QObject* {
                    QPointer<AppRouter> nav = r->get();
                    ThemeProvider* settings = &s->settings();
                    return new ImportSharedListController({
                        s->api(),
                        s->snackBars(),
                        [settings](const QString& key, const TranslationParams& params) {
                            return TranslationService::translate(settings->locale(), key, params);
                        },
                        [settings] { return settings->locale().languageCode; },
                        [] { return QGuiApplication::clipboard()->text(); },
                        [s] {
                            s->bookRefresh().refresh();
                            s->hubCatalog().markCatalogDirty();
                            s->hubCatalog().syncCatalogIfDirty();
                        },
                        [nav](QVariant result) {
                            if (nav)
                                nav->pop(result);
                        },
                    });
                });
}

} // namespace vellumora
