/*
 * Builds the add form's controller on real repositories and replaces what surrounds it with
 * recorders: navigation, closing, the file picker and the marker callbacks write to plain fields
 * that a test reads or presets. SetUp takes the base fixture's core and library, adds the
 * repositories and starts a loopback look-up server; form() then wires them all into a started
 * controller. A look-up finds only what answer() has registered by then, and any other number gets
 * a 404. The server's handler and the test share the answers map, so both take the mutex.
 */
#pragma once

// The add form over the real core (both client modes) with the outside catalogues' look-up
// answered by a loopback server that counts its requests.

#include "app/data/core_modes_fixture.h"

#include "data/repositories_impl/book_repository_impl.h"
#include "data/repositories_impl/collection_repository_impl.h"
#include "data/repositories_impl/copy_repository_impl.h"
#include "data/repositories_impl/tag_repository_impl.h"
#include "providers/book_refresh_notifier.h"
#include "providers/theme_provider.h"
#include "services/translation_service.h"
#include "ui/catalogue/add_book_controller.h"
#include "ui/catalogue/author_field_controller.h"
#include "ui/elements/snack_bar_host.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <map>
#include <mutex>

namespace vellumora::testing {

class AddBookTest : public CoreModesTest
{
protected:
    void SetUp() override
    {
        CoreModesTest::SetUp();
        setUpLibrary();
        settings = std::make_unique<ThemeProvider>(prefs());
        awaitTask(settings->loadSettings());
        // The repositories are built on *api, so the base SetUp has to run before this point.
        books = std::make_unique<BookRepositoryImpl>(*api);
        copies = std::make_unique<CopyRepositoryImpl>(*api);
        collections = std::make_unique<CollectionRepositoryImpl>(FfiService::instance());
        tags = std::make_unique<TagRepositoryImpl>(*api);
        catalogue = std::make_unique<LoopbackServer>([this](httplib::Server& server) {
            // The captured group is the key into answers: /api/lookup/080442957X looks up
            // "080442957X". Only digits and a capital X match, so a number with hyphens never
            // reaches this handler.
            server.Get(R"(/api/lookup/([0-9X]+))",
                       [this](const httplib::Request& req, httplib::Response& res) {
                           // The handler runs on a thread of the server while the test may be
                           // calling answer() on its own.
                           std::lock_guard lock(mutex);
                           const auto it = answers.find(req.matches[1].str());
                           if (it == answers.end()) {
                               res.status = 404;
                               return;
                           }
                           res.set_content(it->second, "application/json");
                       });
        });
        lookupApi = std::make_unique<ApiService>(AuthService(), catalogue->base());
        QDir().mkpath(coversDir());
        // Logs a message only while one is showing and only if it differs from the last entry, so
        // A, A, B, A is logged as A, B, A. A test cannot count immediate repeats from this log.
        QObject::connect(&snacks, &SnackBarHost::changed, [this] {
            if (snacks.showing() && (snackLog.isEmpty() || snackLog.last() != snacks.message()))
                snackLog << snacks.message();
        });
    }
    void TearDown() override
    {
        // The look-up client goes before the server it points at, and everything built on the core
        // goes before the base fixture takes that down.
        lookupApi.reset();
        catalogue.reset();
        books.reset();
        copies.reset();
        collections.reset();
        tags.reset();
        settings.reset();
        CoreModesTest::TearDown();
    }

    // A second call for the same number replaces the first body, so a test can change the answer
    // between two look-ups.
    void answer(const std::string& isbn, const std::string& body)
    {
        std::lock_guard lock(mutex);
        answers[isbn] = body;
    }
    int lookups(const std::string& isbn) const { return catalogue->hits("/api/lookup/" + isbn); }

    QString coversDir() const { return path(QStringLiteral("covers")); }
    // A temporary cover file as the cover picker leaves it.
    QString makeTempCover(const QString& name = QStringLiteral("temp_1.jpg")) const
    {
        // QFile creates the file but not its folder, which is why SetUp makes the covers folder
        // first. The file is closed when this local goes, so the caller gets the path of a
        // finished file.
        QFile file(coversDir() + QLatin1Char('/') + name);
        file.open(QIODevice::WriteOnly);
        file.write("\xFF\xD8\xFF");
        return file.fileName();
    }

    // Gives back a controller that has already been started with the route arguments in args. Its
    // callbacks capture this fixture and its services come from the members, so it must be gone
    // before TearDown; a local in the test body is.
    std::unique_ptr<AddBookController> form(QVariantMap args = {})
    {
        AddBookServices services{
            *books,
            *copies,
            *collections,
            *tags,
            *settings,
            snacks,
            refresh,
            [this](QString isbn) { return lookupApi->lookupBook(isbn); },
            [this](QString location) -> QCoro::Task<QVariant> {
                pushed << location;
                // The copy leaves pushAnswer set, so later pushes get the same answer until the
                // test changes it.
                QVariant answer = pushAnswer;
                co_return answer;
            },
            [this](QVariant result) {
                closed = true;
                closedWith = result;
            },
            [this](QString location) { opened << location; },
            [this]() -> QCoro::Task<std::optional<QString>> {
                std::optional<QString> answer = pickAnswer; // co_return would move the member
                co_return answer;
            },
            [](QString path, std::int64_t id) -> QCoro::Task<std::optional<QString>> {
                // Renames within the same folder: covers/temp_1.jpg for id 7 becomes covers/7.jpg.
                // The result is empty when the source is missing or the rename fails, and
                // QFile::rename also fails when the target already exists, as it never overwrites.
                const QFileInfo info(path);
                const QString target = info.dir().filePath(QString::number(id) + ".jpg");
                if (!info.exists() || !QFile::rename(path, target))
                    co_return std::nullopt;
                co_return target;
            },
            [](QString path) { QFile::remove(path); },
            [this] { ++hubMarks; },
            [this] { ++peerSyncs; },
            [this] { ++hasBooksMarks; },
        };
        auto f = std::make_unique<AddBookController>(AddBookArgs::fromMap(args),
                                                     std::move(services));
        // Connected before start(), so that a signal sent while starting is recorded too.
        QObject::connect(f.get(), &AddBookController::celebrate,
                         [this](const QString& text) { celebrations << text; });
        f->start();
        return f;
    }

    // Types the text one key at a time, `gapMs` apart.
    static void type(AddBookController& f, const QString& text, int gapMs = 30)
    {
        // Each step sets the whole text so far, as a text field does: "978" arrives as "9", "97",
        // "978". qWait runs the event loop, so timers and replies go on between keys; thirteen
        // keys at 30 ms take about 0.4 s.
        for (const QChar c : text) {
            f.setIsbn(f.isbn() + c);
            QTest::qWait(gapMs);
        }
    }

    QString tr(const char* key) const
    {
        // Looks the key up through the fixture's settings, so an expected text follows the
        // language the form is using.
        return TranslationService::translate(*settings, QString::fromLatin1(key));
    }

    std::unique_ptr<ThemeProvider> settings;
    std::unique_ptr<BookRepositoryImpl> books;
    std::unique_ptr<CopyRepositoryImpl> copies;
    std::unique_ptr<CollectionRepositoryImpl> collections;
    std::unique_ptr<TagRepositoryImpl> tags;
    std::unique_ptr<LoopbackServer> catalogue;
    std::unique_ptr<ApiService> lookupApi;
    std::mutex mutex;
    std::map<std::string, std::string> answers;

    SnackBarHost snacks;
    QStringList snackLog;
    BookRefreshNotifier refresh;
    QStringList pushed;
    QVariant pushAnswer;
    // Empty by default, which the form sees as a pick that brought no file.
    std::optional<QString> pickAnswer;
    // Kept apart from closedWith because closing without a result also leaves that one an invalid
    // QVariant.
    bool closed = false;
    QVariant closedWith;
    // Locations opened without waiting for a result; those that wait for one are in pushed.
    QStringList opened;
    QStringList celebrations;
    int hubMarks = 0;
    int peerSyncs = 0;
    int hasBooksMarks = 0;
};

} // namespace vellumora::testing
