/*
 * Builds the add form's controller on the core's repositories and puts steerable substitutes at
 * its edges. Look-ups go through lookupApi to a loopback server that answers from maps filled by
 * the test; what the form asks to open, close or replace is recorded in plain fields. A test sets
 * the fields that form() reads while wiring, such as camera and titleCompletion, then calls
 * form(), drives the controller and reads the records. The callbacks handed to the controller
 * capture the fixture, so a form must end before its test object does.
 */
#pragma once

// The add form over the real core (both client modes) with the outside catalogues' look-up
// answered by a loopback server that counts its requests.

#include "app/data/catalogue_services_fixture.h"
#include "app/ui/gamification/celebration_fixture.h"

#include "data/repositories_impl/book_repository_impl.h"
#include "data/repositories_impl/collection_repository_impl.h"
#include "data/repositories_impl/copy_repository_impl.h"
#include "data/repositories_impl/tag_repository_impl.h"
#include "platform/camera/camera.h"
#include "platform/camera/image_file_picker.h"
#include "providers/book_refresh_notifier.h"
#include "providers/theme_provider.h"
#include "services/catalogue/search_cache.h"
#include "services/covers/cover_camera_helper.h"
#include "services/translation_service.h"
#include "support/fake_timers.h"
#include "ui/catalogue/forms/add_book_controller.h"
#include "ui/catalogue/forms/author_field_controller.h"
#include "ui/elements/sheets/snack_bar_host.h"
#include "ui/gamification/celebrations/book_celebrations.h"
#include "ui/gamification/overlays/plus_one_overlay.h"
#include "utils/async/detached.h"
#include "utils/covers/cover_source.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTest>

#include <map>
#include <mutex>

namespace vellumora::testing {

// The image file the user chooses in the file dialog, or none for a cancelled dialog.
class ChosenImage : public ImageFilePicker
{
public:
    QCoro::Task<std::optional<QString>> pickImageFile() override
    {
        std::optional<QString> chosen = path; // co_return would move the member
        co_return chosen;
    }
    std::optional<QString> path;
};

class AddBookTest : public CatalogueServicesTest
{
protected:
    void SetUp() override
    {
        CatalogueServicesTest::SetUp();
        tags = std::make_unique<TagRepositoryImpl>(*api);
        // The handlers run on the server's threads while the test runs on its own, so they take
        // the mutex before they touch the answer maps.
        catalogue = std::make_unique<LoopbackServer>([this](httplib::Server& server) {
            // The pattern takes digits and a capital X only, and its one group is the key into
            // answers. A number still carrying hyphens would not match this route.
            server.Get(R"(/api/lookup/([0-9X]+))",
                       [this](const httplib::Request& req, httplib::Response& res) {
                           std::lock_guard lock(mutex);
                           const auto it = answers.find(req.matches[1].str());
                           // An ISBN without an entry is a 404, which the form reports as
                           // book_not_found.
                           if (it == answers.end()) {
                               res.status = 404;
                               return;
                           }
                           res.set_content(it->second, "application/json");
                       });
            server.Get("/api/integrations/search_unified", [this](const httplib::Request& req,
                                                                  httplib::Response& res) {
                std::lock_guard lock(mutex);
                const auto it = searchAnswers.find(req.get_param_value("q"));
                res.set_content(it == searchAnswers.end() ? "[]" : it->second, "application/json");
            });
        });
        // Apart from api, so that look-ups reach the loopback server while books are stored
        // through api. The form's callbacks read this pointer at each look-up, so a derived set-up
        // may replace it after this one has run.
        lookupApi = std::make_unique<ApiService>(AuthService(), catalogue->base());
        QDir().mkpath(coversDir());
        QObject::connect(&snacks, &SnackBarHost::changed, [this] {
            // Repeats of the message logged last are left out: A, A, B, A is logged as A, B, A.
            if (snacks.showing() && (snackLog.isEmpty() || snackLog.last() != snacks.message()))
                snackLog << snacks.message();
        });
    }
    void TearDown() override
    {
        // The client goes before the server it calls, and the tag repository before the base class
        // ends the api it was built on.
        lookupApi.reset();
        catalogue.reset();
        tags.reset();
        CatalogueServicesTest::TearDown();
    }

    void answer(const std::string& isbn, const std::string& body)
    {
        std::lock_guard lock(mutex);
        answers[isbn] = body;
    }
    int lookups(const std::string& isbn) const { return catalogue->hits("/api/lookup/" + isbn); }

    QString coversDir() const { return path(QStringLiteral("covers")); }
    // An image somewhere outside the covers folder, as the user picks it.
    QString makeImage(const QString& name = QStringLiteral("photo.png")) const
    {
        // Twice the 300 by 450 that a cover made from it may measure, in the same proportions, so
        // a test can see that the picture was scaled down.
        QImage image(600, 900, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        const QString file = path(name);
        image.save(file);
        return file;
    }
    // Every temporary cover file of the covers folder.
    QStringList tempCovers() const
    {
        return QDir(coversDir()).entryList({QStringLiteral("temp_*")}, QDir::Files);
    }

    // A static coroutine that takes the folder by value: its frame keeps the folder and the helper
    // alive across the co_await, whatever becomes of the caller. The picker is only pointed to and
    // must live until the task ends.
    static QCoro::Task<std::optional<QString>> pickWith(ImageFilePicker* files, QString folder)
    {
        CoverSource::setCoversFolder(folder);
        CoverCameraHelper helper(NoCamera::instance(), *files);
        std::optional<QString> picked = co_await helper.pickFromGalleryAndSave();
        co_return picked;
    }
    static QCoro::Task<std::optional<QString>> renameWith(QString folder, QString temp,
                                                          std::int64_t id)
    {
        ChosenImage none;
        CoverSource::setCoversFolder(folder);
        CoverCameraHelper helper(NoCamera::instance(), none);
        std::optional<QString> renamed = co_await helper.renameTempCover(temp, id);
        co_return renamed;
    }
    static QCoro::Task<std::optional<QString>> photoWith(Camera* camera, QString folder)
    {
        ChosenImage none;
        CoverSource::setCoversFolder(folder);
        CoverCameraHelper helper(*camera, none);
        std::optional<QString> taken = co_await helper.takePhotoAndSave();
        co_return taken;
    }
    // The form's callback starts this detached, so a temporary file can still be there when the
    // controller's call returns; tests wait for it to go.
    static QCoro::Task<void> discardWith(QString folder, QString temp)
    {
        ChosenImage none;
        CoverSource::setCoversFolder(folder);
        CoverCameraHelper helper(NoCamera::instance(), none);
        co_await helper.cleanupTempCover(temp);
    }

    std::unique_ptr<AddBookController> form(QVariantMap args = {})
    {
        // AddBookServices is filled by position, so these entries have to keep the order of its
        // declaration. The repositories are dereferenced here, which is why a test class that
        // swaps one does it in SetUp, before any form is made.
        AddBookServices services{
            *books,
            *copies,
            *collections,
            *tags,
            *settings,
            snacks,
            refresh,
            celebrations,
            [this](QString isbn) { return lookupApi->lookupBook(isbn); },
            [this](QString location) -> QCoro::Task<QVariant> {
                pushed << location;
                QVariant answer = pushAnswer;
                co_return answer;
            },
            [this](QVariant result) {
                // closed means that the form asked to close, even with pageBeneath false; the
                // returned value tells the form whether there was a page to go back to.
                closed = true;
                closedWith = result;
                return pageBeneath;
            },
            [this](QString location) { opened << location; },
            // The user's choice comes from `chosen`, whatever dialog the form would show.
            [this](ImageFilePicker&) { return pickWith(&chosen, coversDir()); },
            [this](QString temp, std::int64_t id) {
                // The flag is cleared before the throw, so a retry gets through, and the throw
                // comes before the helper runs, so the temporary file is left as it was.
                if (failNextRename) {
                    failNextRename = false;
                    throw std::runtime_error("the covers folder is read-only");
                }
                return renameWith(coversDir(), temp, id);
            },
            [this](QString temp) { runDetached(discardWith(coversDir(), temp)); },
            [this] { ++hubMarks; },
            [this] { ++peerSyncs; },
            [this] { ++hasBooksMarks; },
        };
        if (camera) {
            services.takePhoto = [this] { return photoWith(camera, coversDir()); };
            services.cameraAvailable = [this] { return camera->isAvailable(); };
        }
        services.replace = [this](QString location) { replacedBy << location; };
        if (titleCompletion) {
            services.searchTitles = [this](QString query) {
                return lookupApi->searchBooks(QStringLiteral("en"),
                                              BookSearch{.query = query, .autocomplete = true});
            };
            services.searchCache = &searchCache;
            services.timers = &titleTimers;
        }
        auto f =
            std::make_unique<AddBookController>(AddBookArgs::fromMap(args), std::move(services));
        // The form is returned already started, and what its route arguments set off may still be
        // running; tests wait for that with the QTRY macros.
        f->start();
        return f;
    }

    // Types the text one key at a time, `gapMs` apart.
    static void type(AddBookController& f, const QString& text, int gapMs = 30)
    {
        for (const QChar c : text) {
            // Appends to what the form holds and not to a local copy, as a key press would. qWait
            // runs the event loop, so the form's timers can fire between keys if gapMs is long
            // enough.
            f.setIsbn(f.isbn() + c);
            QTest::qWait(gapMs);
        }
    }

    QString tr(const char* key) const
    {
        return TranslationService::translate(settings->locale(), QString::fromLatin1(key));
    }

    std::unique_ptr<TagRepositoryImpl> tags;
    std::unique_ptr<LoopbackServer> catalogue;
    std::unique_ptr<ApiService> lookupApi;
    std::mutex mutex;
    std::map<std::string, std::string> answers;
    // Forms made with a title completion: its search answers by query (an empty list for
    // others), its cache and its timers.
    bool titleCompletion = false;
    std::map<std::string, std::string> searchAnswers;
    SearchCache searchCache;
    FakeTimers titleTimers;

    SnackBarHost snacks;
    QStringList snackLog;
    BookRefreshNotifier refresh;
    QStringList pushed;
    QVariant pushAnswer;
    ChosenImage chosen;
    // The form's camera; none: the form has no camera seam.
    Camera* camera = nullptr;
    // The next renaming of a cover file fails.
    bool failNextRename = false;
    bool closed = false;
    QVariant closedWith;
    // Whether the form has a page beneath it to close to; `replacedBy` is where it went instead.
    bool pageBeneath = true;
    QStringList replacedBy;
    QStringList opened;
    // The real overlays on a clock that stands still: what a save put up stays.
    CelebrationClock celebrating;
    OverlayBookCelebrations celebrations{celebrating.service, false,
                                         [](const QString& key) { return key; }};
    // The texts of the pills shown, and how many other overlays.
    QStringList pills() const
    {
        QStringList texts;
        OverlayHost& layer =
            celebrating.service.navigatorLayer(CelebrationService::Navigator::Page);
        // The cast passes over anything in this layer that is not a pill; otherOverlays() counts
        // those.
        for (int i = 0; i < layer.count(); ++i)
            if (auto* pill = qobject_cast<PlusOneOverlay*>(layer.at(i)))
                texts << pill->property("text").toString();
        return texts;
    }
    int otherOverlays() const
    {
        // The three layers together hold the pills too, so these are taken off again: after a
        // plain save, one overlay in the page layer and one pill give 0.
        return celebrating.service.rootLayer().count() + celebrating.service.shellLayer().count() +
               celebrating.service.pageLayer().count() - int(pills().size());
    }
    int hubMarks = 0;
    int peerSyncs = 0;
    int hasBooksMarks = 0;
};

} // namespace vellumora::testing
