/*
 * Binds two QML pages to the controllers behind them: each registration stores a factory that
 * takes a page's route arguments and returns a controller already started. For the edit form the
 * factory packs repositories, navigation, camera and catalogue sync into one services value, so
 * the controller reaches the rest of the application through callbacks. The cover callback ends in
 * a coroutine that takes a photo or a gallery picture and passes on the resulting path, if there
 * is one.
 */
#include "ui/catalogue/edit_book_screens.h"

#include "platform/camera/camera.h"
#include "platform/camera/image_file_picker.h"
#include "providers/hub_catalog_sync.h"
#include "providers/theme_provider.h"
#include "services/api/api_service.h"
#include "services/covers/cover_camera_helper.h"
#include "ui/catalogue/copies_notes/book_copies_controller.h"
#include "ui/catalogue/covers/cover_style.h"
#include "ui/catalogue/details/book_details_controller.h"
#include "ui/catalogue/forms/edit_book_controller.h"
#include "ui/frame/routing/app_router.h"
#include "ui/frame/state/app_state.h"
#include "ui/gamification/celebrations/book_celebrations.h"
#include "ui/gamification/gamification_screens.h"

namespace vellumora {

namespace {

// The helper lives in the coroutine, as long as the pick.
QCoro::Task<std::optional<QString>> newCoverFile(Camera* camera, ImageFilePicker* files,
                                                 std::int64_t bookId, bool photo)
{
    CoverCameraHelper helper(*camera, *files);
    std::optional<QString> path;
    if (photo) {
        std::optional<QString> taken = co_await helper.takePhotoAndSave(bookId);
        path = taken;
    } else {
        std::optional<QString> picked = co_await helper.pickFromGalleryAndSave(bookId);
        path = picked;
    }
    co_return path;
}

} // namespace

void registerEditBookScreens(ScreenRegistry& screens, AppState& state,
                             const std::unique_ptr<AppRouter>& router)
{
    AppState* s = &state;
    // Points at the owning pointer and not at the router, so r->get() finds the router that exists
    // when a factory runs. The state and this pointer must outlive the registered factories.
    const std::unique_ptr<AppRouter>* r = &router;
    screens.add(
        QStringLiteral("EditBookScreen"),
        QUrl(QStringLiteral("qrc:/Vellumora/Ui/ui/catalogue/forms/EditBookScreen.qml")),
        [s, r](const RoutePage::Contents& contents) -> QObject* {
            // Becomes null when the router is destroyed, so the navigation callbacks test it
            // before use.
            QPointer<AppRouter> nav = r->get();
            const QVariant bookArg = contents.args.value(QStringLiteral("book"));
            // The exact type must be Book, as the static_cast below reads the raw storage. A
            // missing argument is an invalid QVariant and ends here too, before anything is
            // allocated.
            if (bookArg.metaType() != QMetaType::fromType<Book>())
                return nullptr;
            auto* celebrations = makeBookCelebrations(*s, contents.inShell);
            EditBookServices services{
                s->books(),
                s->copies(),
                s->collections(),
                s->tags(),
                s->settings(),
                s->snackBars(),
                *celebrations,
                [nav](QVariant result) {
                    if (nav)
                        nav->pop(result);
                },
                [nav](QString location) {
                    if (nav)
                        nav->open(location);
                },
                [s] {
                    s->hubCatalog().markCatalogDirty();
                    s->hubCatalog().syncCatalogIfDirty();
                },
                [camera = &s->camera()](ImageFilePicker& files, std::int64_t bookId, bool photo) {
                    // The coroutine keeps these as pointers, so the camera and the picker must
                    // outlive the returned task.
                    return newCoverFile(camera, &files, bookId, photo);
                },
                [](QString address) { CoverStyle::evictCover(address); },
                s->camera().isAvailable(),
            };
            services.lookup = [s](QString isbn) {
                // The locale is read at each lookup, so a language changed while the form is open
                // counts for the next one.
                return s->api().lookupBook(isbn, s->settings().locale());
            };
            auto* controller = new EditBookController(
                *static_cast<const Book*>(bookArg.constData()), std::move(services));
            // The services refer to this object, so the controller becomes its parent and deletes
            // it along with itself.
            celebrations->setParent(controller);
            controller->start();
            return controller;
        });
    screens.add(
        QStringLiteral("BookCopiesScreen"),
        QUrl(QStringLiteral("qrc:/Vellumora/Ui/ui/catalogue/copies_notes/BookCopiesScreen.qml")),
        [s](const RoutePage::Contents& contents) -> QObject* {
            // Without a bookId argument toLongLong gives 0, and a missing title gives an empty
            // string.
            auto* controller = new BookCopiesController(
                s->copies(), s->settings(), s->snackBars(),
                contents.args.value(QStringLiteral("bookId")).toLongLong(),
                contents.args.value(QStringLiteral("bookTitle")).toString());
            controller->start();
            return controller;
        });
}

} // namespace vellumora
