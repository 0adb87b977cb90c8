/*
 * Registers the factory that builds the controller behind a book's details page. Each time the
 * page opens, the factory reads the book and its id from the route arguments, bundles the
 * application's services, the router's navigation and the API look-ups into one Deps value, and
 * moves it into a new controller. For a positive id it then attaches the notes page and the audio
 * section. The celebrations object is made first, because Deps refers to it, and is handed to the
 * controller at the end.
 */
#include "ui/catalogue/book_details_screens.h"

#include "platform/url_launcher.h"
#include "providers/audio_provider.h"
#include "providers/hub_catalog_sync.h"
#include "providers/theme_provider.h"
#include "services/api/api_service.h"
#include "services/auth_service.h"
#include "services/bridge/ffi_service.h"
#include "services/covers/cover_header_blur.h"
#include "services/translation_service.h"
#include "ui/audio/audio_section_controller.h"
#include "ui/catalogue/book_notes_screens.h"
#include "ui/catalogue/covers/cover_style.h"
#include "ui/catalogue/details/book_details_controller.h"
#include "ui/frame/routing/app_router.h"
#include "ui/frame/state/app_state.h"
#include "ui/gamification/celebrations/book_celebrations.h"
#include "ui/gamification/gamification_screens.h"
#include "ui/loans/lists/loan_dialog_controller.h"

namespace vellumora {

namespace {

// Resolves a path relative to the catalogue's QML folder: "details/BookDetailsScreen.qml" becomes
// "qrc:/Vellumora/Ui/ui/catalogue/details/BookDetailsScreen.qml".
QUrl catalogueView(const char* fileName)
{
    return QUrl(QStringLiteral("qrc:/Vellumora/Ui/ui/catalogue/") + QLatin1String(fileName));
}

} // namespace

void registerBookDetailsScreens(ScreenRegistry& screens, AppState& state,
                                const std::unique_ptr<AppRouter>& router)
{
    AppState* s = &state;
    // Points to the owning unique_ptr and not to the router, as r->get() could still be null at
    // this point. The unique_ptr itself and the state must stay in place for as long as the
    // factory can be called.
    const std::unique_ptr<AppRouter>* r = &router;
    screens.add(
        QStringLiteral("BookDetailsScreen"), catalogueView("details/BookDetailsScreen.qml"),
        [s, r](const RoutePage::Contents& contents) -> QObject* {
            auto* celebrations = makeBookCelebrations(*s, contents.inShell);
            // One instance shared by all details pages until the program ends. Being static, it is
            // used by the backdrop lambda below without a capture and outlives each controller.
            static CoverHeaderBlur backdrops;
            AppRouter* nav = r->get();
            ApiService* api = &s->api();
            const QVariant bookArg = contents.args.value(QStringLiteral("book"));
            // The cast below reads the variant's raw storage, so the stored type must be exactly
            // Book. A missing argument or one of another type leaves this empty, and the
            // controller starts from the id alone.
            std::optional<Book> book;
            if (bookArg.metaType() == QMetaType::fromType<Book>())
                book = *static_cast<const Book*>(bookArg.constData());
            BookDetailsController::Deps deps{
                s->books(),
                s->copies(),
                s->collections(),
                s->loans(),
                s->contacts(),
                s->api(),
                s->settings(),
                s->bookRefresh(),
                s->hubCatalog(),
                s->snackBars(),
                s->prefs(),
                s->camera(),
                CoverSearch{[api](QString isbn) { return api->searchAllCoversForBook(isbn); },
                            [api](QString title, std::optional<QString> author, bool google) {
                                return api->searchAllCoversByTitle(title, author, google);
                            }},
                [api](QString isbn, QString language) {
                    return api->lookupBookMetadata(isbn, language);
                },
                *celebrations,
                BookDetailsController::Navigation{
                    [nav](QString location, QVariant extra) {
                        return nav->push(std::move(location), std::move(extra));
                    },
                    [nav](QString location) { nav->navigate(location); },
                    [nav](QVariant result) { nav->pop(result); },
                    [nav](QString screen, QVariantMap args) {
                        return nav->pushPage(std::move(screen), std::move(args));
                    }},
                [settings = &s->settings()](const QString& key) {
                    // The locale is read at each call, so texts asked for after a language change
                    // come in the new language.
                    return TranslationService::translate(settings->locale(), key);
                },
                [](const QString& address) { CoverStyle::evictCover(address); },
                [] { return QDateTime::currentDateTime(); },
                [](QString address, QString key) { return backdrops.backdropFor(address, key); },
                [s, api] {
                    // Each call makes a new dialog controller. The peers and the loan settings are
                    // passed as functions, so nothing is fetched by creating it.
                    return new LoanDialogController(
                        s->contacts(), [api] { return api->getPeers(); },
                        [] { return FfiService::instance().getLoanSettings(); },
                        &AuthService::storedLibraryId);
                },
                &s->libraryChanges()};
            // A missing or unreadable id gives 0, which skips the notes and the audio section
            // below.
            const qint64 id = contents.args.value(QStringLiteral("id")).toLongLong();
            auto* controller = new BookDetailsController(std::move(deps), id, std::move(book));
            // The controller's deps refer to this object, so it has to live as long as the
            // controller. As a child it is deleted by the QObject base destructor, after the
            // controller's own members are gone.
            celebrations->setParent(controller);
            if (id > 0) {
                controller->setNotes(makeBookNotesPage(*s, nav, id));
                ThemeProvider* settings = &s->settings();
                controller->setAudio(new AudioSectionController(AudioSectionController::Deps{
                    s->audio(), UrlLauncher::instance(), s->snackBars(), s->audioPlayers(),
                    [settings](const QString& key) {
                        return TranslationService::translate(settings->locale(), key);
                    },
                    settings->userLanguages(), settings->locale().languageCode}));
            }
            return controller;
        });
}

} // namespace vellumora
