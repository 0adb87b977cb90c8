#include "ui/catalogue/catalogue_add_screens.h"

#include "providers/theme_provider.h"
#include "services/api_service.h"
#include "ui/catalogue/add_book_controller.h"
#include "ui/frame/app_router.h"
#include "ui/frame/app_state.h"

#include <QDebug>

namespace vellumora {

namespace {

// The arguments live in the coroutine: the form that asked may go while the page is open.
QCoro::Task<QVariant> pushOn(QPointer<AppRouter> router, QString location)
{
    if (!router)
        co_return QVariant();
    QVariant result = co_await router->push(location);
    co_return result;
}

} // namespace

void registerAddBookScreens(ScreenRegistry& screens, AppState& state,
                            const std::unique_ptr<AppRouter>& router)
{
    AppState* s = &state;
    const std::unique_ptr<AppRouter>* r = &router;
    screens.add(
        QStringLiteral("AddBookScreen"),
        QUrl(QStringLiteral("qrc:/Vellumora/Ui/ui/catalogue/AddBookScreen.qml")),
        [s, r](const RoutePage::Contents& contents) -> QObject* {
            QPointer<AppRouter> nav = r->get();
            AddBookServices services{
                s->books(),
                s->copies(),
                s->collections(),
                s->tags(),
                s->settings(),
                s->snackBars(),
                s->bookRefresh(),
                [s](QString isbn) { return s->api().lookupBook(isbn, s->settings().locale()); },
                [nav](QString location) { return pushOn(nav, std::move(location)); },
                [nav](QVariant result) {
                    if (nav)
                        nav->pop(result);
                },
                [nav](QString location) {
                    if (nav)
                        nav->open(location);
                },
                nullptr,
                nullptr,
                nullptr,
                // The hub directory and peer sync states are not part of this build yet: the
                // change is noted in the log so that it is not lost silently.
                [] { qDebug().noquote() << "HubDirectoryProvider: catalogue marked dirty"; },
                [] {},
                [] {},
            };
            auto* controller =
                new AddBookController(AddBookArgs::fromMap(contents.args), std::move(services));
            controller->start();
            return controller;
        });
}

} // namespace vellumora
