#include "ui/catalogue/catalogue_add_screens.h"

#include "platform/camera/camera.h"
#include "platform/camera/image_file_picker.h"
#include "platform/timer_scheduler.h"
#include "providers/flash_message_provider.h"
#include "providers/hub_catalog_sync.h"
#include "providers/theme_provider.h"
#include "services/api/api_service.h"
#include "services/catalogue/search_cache.h"
#include "services/covers/cover_camera_helper.h"
#include "services/peers/sync_service.h"
#include "ui/catalogue/forms/add_book_controller.h"
#include "ui/frame/routing/app_router.h"
#include "ui/frame/state/app_state.h"
#include "ui/gamification/celebrations/book_celebrations.h"
#include "ui/gamification/gamification_screens.h"
#include "utils/async/detached.h"

namespace vellumora {

namespace {

// Renaming and deleting cover files chooses no file.
class NoImageFiles : public ImageFilePicker
{
public:
    // Completes at once with no file, the same answer as a cancelled choice.
    QCoro::Task<std::optional<QString>> pickImageFile() override { co_return std::nullopt; }
};

// The helper lives in the coroutine, as long as the pick or the photo.
QCoro::Task<std::optional<QString>> pickCoverFile(ImageFilePicker* files)
{
    // Picking a file needs no camera, so the helper gets the NoCamera instance. The picker is only
    // borrowed and must live until the task completes.
    CoverCameraHelper helper(NoCamera::instance(), *files);
    std::optional<QString> path = co_await helper.pickFromGalleryAndSave();
    co_return path;
}

QCoro::Task<std::optional<QString>> takeCoverPhoto(Camera* camera)
{
    // Declared before the helper that is given it, so it is destroyed after the helper.
    NoImageFiles none;
    CoverCameraHelper helper(*camera, none);
    std::optional<QString> path = co_await helper.takePhotoAndSave();
    co_return path;
}

// The path is taken by value, so the coroutine frame keeps it alive while the rename is suspended,
// whatever the caller does with its own string.
QCoro::Task<std::optional<QString>> renameCoverFile(QString path, std::int64_t bookId)
{
    NoImageFiles none;
    CoverCameraHelper helper(NoCamera::instance(), none);
    std::optional<QString> renamed = co_await helper.renameTempCover(path, bookId);
    co_return renamed;
}

// Started detached by the form's discard service, so the form does not wait for the deletion.
QCoro::Task<void> discardCoverFile(QString path)
{
    NoImageFiles none;
    CoverCameraHelper helper(NoCamera::instance(), none);
    co_await helper.cleanupTempCover(path);
}

} // namespace

void registerAddBookScreens(ScreenRegistry& screens, AppState& state,
                            const std::unique_ptr<AppRouter>& router)
{
    AppState* s = &state;
    // Keeps the address of the owner, because the router is looked up only when a page is made.
    const std::unique_ptr<AppRouter>* r = &router;
    screens.add(
        QStringLiteral("AddBookScreen"),
        QUrl(QStringLiteral("qrc:/Vellumora/Ui/ui/catalogue/forms/AddBookScreen.qml")),
        [s, r](const RoutePage::Contents& contents) -> QObject* {
            // The services may be called from coroutines that end late, so they hold a guarded
            // pointer and do nothing once the router is gone. Closing then returns false.
            QPointer<AppRouter> nav = r->get();
            auto* celebrations = makeBookCelebrations(*s, contents.inShell);
            AddBookServices services{
                s->books(),
                s->copies(),
                s->collections(),
                s->tags(),
                s->settings(),
                s->snackBars(),
                s->bookRefresh(),
                *celebrations,
                [s](QString isbn) { return s->api().lookupBook(isbn, s->settings().locale()); },
                [nav](QString location) { return pushOn(nav, std::move(location)); },
                [nav](QVariant result) { return nav && nav->pop(result); },
                [nav](QString location) {
                    if (nav)
                        nav->open(location);
                },
                [](ImageFilePicker& files) { return pickCoverFile(&files); },
                [](QString path, std::int64_t id) { return renameCoverFile(path, id); },
                [](QString path) { runDetached(discardCoverFile(path)); },
                [s] {
                    // The mark comes first: a sync that runs only when the catalogue is dirty
                    // would otherwise pass over this change.
                    s->hubCatalog().markCatalogDirty();
                    s->hubCatalog().syncCatalogIfDirty();
                },
                [s] { runDetached(s->sync().syncAllPeers()); },
                [s] { s->flashMessages().markHasBooks(); },
                [s](QString query) {
                    // The language is read for each query, so a locale changed while the form is
                    // open applies to the next search.
                    return s->api().searchBooks(s->settings().locale().languageCode,
                                                BookSearch{.query = query, .autocomplete = true});
                },
                &SearchCache::instance(),
                &TimerScheduler::system(),
            };
            Camera* camera = &s->camera();
            services.takePhoto = [camera] { return takeCoverPhoto(camera); };
            // Asked at each call and not fixed when the page is made, so the answer follows the
            // camera's present state.
            services.cameraAvailable = [camera] { return camera->isAvailable(); };
            services.replace = [nav](QString location) {
                if (nav)
                    nav->navigate(location);
            };
            auto* controller =
                new AddBookController(AddBookArgs::fromMap(contents.args), std::move(services));
            // The services moved into the controller still refer to this object; as its child it
            // lives exactly as long as needed.
            celebrations->setParent(controller);
            // Comes last, once the services and the ownership are settled, because start() sets
            // off the look-ups.
            controller->start();
            return controller;
        });
}

} // namespace vellumora
