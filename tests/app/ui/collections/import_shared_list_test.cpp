// The shared list import page over the real core (both client modes): reading a list from the
// clipboard or a file, its preview or the reason it cannot be imported, the import and its
// messages, and the page offscreen.

#include "app/support/echo_translation.h"
#include "app/ui/catalogue/forms/add_book_fixture.h"
#include "app/ui/support/view_scene.h"

#include "services/import_export/collection_import_service.h"
#include "ui/collections/import/import_shared_list_controller.h"
#include "ui/frame/routing/route_page.h"

#include <QElapsedTimer>
#include <QQuickItem>
#include <QQuickWindow>

using namespace vellumora;
using namespace vellumora::testing;

namespace {

// The title is a map of languages, so what a test sees depends on `language`: with "fr" the
// preview shows "Lectures d'été" and not "Summer reads". The two ISBNs are what the expected
// counts below come from, so adding a book here changes those too.
const QString kList = QStringLiteral("title:\n  en: Summer reads\n  fr: \"Lectures d'été\"\n"
                                     "description: Pour la plage\ncontributor: Camille\n"
                                     "books:\n  - \"9780306406157\"\n  - \"9781861972712\"\n");

// The controller's services lead back to members of this fixture: a test sets `clipboard` or
// `language` before a call, then reads `catalogueChanges` and `closedWith` after it. The lambdas
// hold `this`, so no controller may be used once the fixture is gone.
class ImportSharedList : public AddBookTest
{
protected:
    void SetUp() override
    {
        // The base set-up comes before the loop, which reads the address of its `catalogue`.
        AddBookTest::SetUp();
        // The look-ups of new books stay on this machine: nobody knows them.
        for (const char* name : {"VELLUMORA_OPENLIBRARY_URL", "VELLUMORA_GOOGLE_BOOKS_URL",
                                 "VELLUMORA_INVENTAIRE_URL", "VELLUMORA_BNF_URL"})
            qputenv(name, catalogue->base().toUtf8());
    }
    void TearDown() override
    {
        // The window goes before the scene that made it, and both go before the base fixture takes
        // down what the page's controller refers to.
        shown_ = {};
        scene_.reset();
        AddBookTest::TearDown();
    }

    // The language and the clipboard are read at each call and not when the controller is made, so
    // one controller can paste several texts in a row. `catalogueChanges` counts the calls, and
    // `closedWith` keeps each closing value in order.
    std::unique_ptr<ImportSharedListController> page()
    {
        return std::make_unique<ImportSharedListController>(ImportSharedListController::Services{
            *api,
            snacks,
            echoTranslation,
            [this] { return language; },
            [this] { return clipboard; },
            [this] { ++catalogueChanges; },
            [this](QVariant value) { closedWith.append(value); },
        });
    }
    // The bytes are written without text conversion, so a byte order mark, Windows line ends or
    // broken UTF-8 reach the reader unchanged. `out` is closed when it goes out of scope at the
    // return, so the content is on file before the caller uses the URL.
    QString file(const QString& name, const QByteArray& bytes) const
    {
        QFile out(path(name));
        out.open(QIODevice::WriteOnly);
        out.write(bytes);
        return QUrl::fromLocalFile(out.fileName()).toString();
    }
    // Asks the core over its HTTP route, so the count does not rest on what the page believes it
    // imported.
    int catalogueBooks() { return int(awaitTask(server.get("/api/books")).data["books"].size()); }

    QString language = QStringLiteral("fr");
    QString clipboard;
    int catalogueChanges = 0;
    QVariantList closedWith;

    // The page's view over a controller of the fixture, which `controller` then points at.
    QQuickItem* showPage(ImportSharedListController*& controller)
    {
        scene_ = std::make_unique<ViewScene>(*settings);
        // Without release() the controller would be deleted at the end of this statement, and both
        // the scene and the test would be left with a dangling pointer.
        controller = page().release();
        QString error;
        shown_ = scene_->showScreen("ImportSharedListScreen", controller,
                                    QUrl::fromLocalFile(path("Scene.qml")), error);
        // An ASSERT cannot be used in a function that returns a value, so a scene that fails to
        // load gives null and the tests stop on their own ASSERT_TRUE(root).
        EXPECT_TRUE(shown_.window) << error.toStdString();
        return shown_.window ? shown_.window->contentItem() : nullptr;
    }

private:
    std::unique_ptr<ViewScene> scene_;
    ViewScene::ShownScreen shown_;
};

} // namespace

TEST_P(ImportSharedList, PastingPreviewsTheListInTheInterfaceLanguage)
{
    auto c = page();
    // `clipboard` is still empty here: the paste answers with a message and the view does not
    // move.
    c->pasteFromClipboard();
    EXPECT_EQ(snacks.message(), "clipboard_empty");
    EXPECT_EQ(c->view(), "start");

    clipboard = kList;
    c->pasteFromClipboard();
    EXPECT_EQ(c->view(), "preview");
    EXPECT_EQ(c->previewTitle(), QStringLiteral("Lectures d'été"));
    EXPECT_EQ(c->previewDescription(), "Pour la plage");
    EXPECT_EQ(c->bookCount(), 2);
    EXPECT_EQ(c->contributor(), "Camille");

    // Going back also drops the text that was read, so nothing of the old list is left to import.
    c->chooseDifferentFile();
    EXPECT_EQ(c->view(), "start");
    EXPECT_FALSE(c->yamlText());
}

TEST_P(ImportSharedList, FilesOverTheLimitsShowWhyAndCreateNothing)
{
    auto c = page();
    // Two MiB of '#' is one long YAML comment, so the size and not the syntax is what the message
    // has to name.
    c->readFile(file("big.vellumora.yml", QByteArray(2 * 1024 * 1024, '#')));
    EXPECT_EQ(c->view(), "invalid");
    EXPECT_EQ(c->validationError(), "The list is larger than 1 MiB");

    // The title carries an anchor and the book list an alias to it, which is refused although the
    // file is small. The import is then asked for all the same, and the core's own list shows that
    // it made no collection.
    c->readFile(file("alias.yml", "title: &t x\nbooks: [*t]\n"));
    EXPECT_EQ(c->view(), "invalid");
    c->importCollection();
    EXPECT_TRUE(awaitTask(api->getCollections()).isEmpty());

    // Windows line ends and accents are read as written.
    c->readFile(file("list.yaml", "\xEF\xBB\xBFtitle: \"\xC3\x89t\xC3\xA9\"\r\nbooks: []\r\n"));
    // The file opens with the UTF-8 byte order mark, and C3 89 and C3 A9 are É and é. An empty
    // book list is still enough for a preview.
    EXPECT_EQ(c->view(), "preview");
    EXPECT_EQ(c->previewTitle(), QStringLiteral("Été"));

    // Clears the snack bar first, so that the message checked next can only come from the read
    // that follows.
    snacks.hide();
    // A lone E9 followed by "t" is not valid UTF-8, so it is the read that fails and not the check
    // of the list. That is told in a snack bar and leaves the view alone, unlike the refused lists
    // above.
    c->readFile(file("latin1.yml", "title: \xE9t\xE9\nbooks: []\n"));
    EXPECT_TRUE(snacks.message().startsWith("error_reading_file: "))
        << snacks.message().toStdString();
    EXPECT_EQ(c->previewTitle(), QStringLiteral("Été")) << "a failed read keeps the list shown";
}

TEST_P(ImportSharedList, ImportingMakesTheCollectionAndClosesWithTrue)
{
    auto c = page();
    clipboard = kList;
    c->pasteFromClipboard();
    // The status is set once for the whole list: "owned" makes each imported book owned with the
    // reading status "to_read", as the loop below checks.
    c->setStatus(QStringLiteral("owned"));
    awaitTask(c->importNow());
    EXPECT_EQ(snacks.message(), QStringLiteral("collection_created title=Lectures d'été count=2"));
    EXPECT_EQ(closedWith, QVariantList({true}));
    // One change is reported for the import as a whole, not one for each of the two books.
    EXPECT_EQ(catalogueChanges, 1);
    const auto books = awaitTask(server.get("/api/books")).data["books"];
    // Stops here on a wrong count, since the loop would check nothing on an empty list.
    ASSERT_EQ(books.size(), 2u);
    for (const auto& book : books) {
        EXPECT_EQ(book["owned"], true);
        EXPECT_EQ(book["reading_status"], "to_read");
    }
}

TEST_P(ImportSharedList, AFailedImportStaysOnThePreview)
{
    auto c = page();
    // A title of two blanks passes the preview and is refused only when the import runs, which
    // makes it a way to reach the failure path.
    clipboard = QStringLiteral("title: \"  \"\nbooks: []\n");
    c->pasteFromClipboard();
    ASSERT_EQ(c->view(), "preview");
    awaitTask(c->importNow());
    EXPECT_EQ(snacks.kind(), "error");
    EXPECT_TRUE(snacks.message().startsWith("import_error: ")) << snacks.message().toStdString();
    EXPECT_EQ(c->view(), "preview");
    EXPECT_TRUE(closedWith.isEmpty());

    // A list whose title is no text previews as untitled and fails at import.
    clipboard = QStringLiteral("title: 12\nbooks: []\n");
    c->pasteFromClipboard();
    EXPECT_EQ(c->previewTitle(), "Untitled");
    awaitTask(c->importNow());
    EXPECT_TRUE(snacks.message().startsWith("import_error: ")) << snacks.message().toStdString();
}

// The page goes while the import runs: the import ends, its messages are dropped.
TEST_P(ImportSharedList, LeavingThePageDoesNotCutTheImport)
{
    auto c = page();
    clipboard = kList;
    c->pasteFromClipboard();
    c->setStatus(QStringLiteral("wanting"));
    // A QCoro task starts running when it is called, so the import is already under way when the
    // controller is destroyed on the next line.
    QCoro::Task<void> running = c->importNow();
    c.reset();
    awaitTask(std::move(running));
    EXPECT_EQ(awaitTask(api->getCollections()).size(), 1);
    EXPECT_EQ(catalogueBooks(), 2);
    // No page is left to close, so the closing call is dropped, while the catalogue change is
    // still reported because the books were really added.
    EXPECT_TRUE(closedWith.isEmpty());
    EXPECT_EQ(catalogueChanges, 1);
}

TEST_P(ImportSharedList, ThePageShowsTheSourcesThePreviewAndTheRedCard)
{
    ImportSharedListController* controller = nullptr;
    QQuickItem* root = showPage(controller);
    ASSERT_TRUE(root);
    ASSERT_TRUE(ViewScene::findShown(root, "pasteFromClipboardButton"));
    EXPECT_FALSE(ViewScene::findShown(root, "importPreviewCard"));

    clipboard = kList;
    // Emits the button's signal by name, which runs its QML handler without any mouse events.
    QMetaObject::invokeMethod(ViewScene::findShown(root, "pasteFromClipboardButton"), "clicked");
    QQuickItem* title = ViewScene::findShown(root, "importPreviewTitle");
    ASSERT_TRUE(title);
    EXPECT_EQ(title->property("text").toString(), QStringLiteral("Lectures d'été"));
    EXPECT_TRUE(ViewScene::findShown(root, "importCollectionButton"));
    EXPECT_FALSE(ViewScene::findShown(root, "pasteFromClipboardButton"));

    QMetaObject::invokeMethod(ViewScene::findShown(root, "chooseDifferentFileButton"), "clicked");
    // The anchor makes this list invalid, and its key holds markup. The message must be plain
    // text, so that tags from a list are shown as characters and not rendered.
    clipboard = QStringLiteral("<b>title</b>: &a x\n");
    QMetaObject::invokeMethod(ViewScene::findShown(root, "pasteFromClipboardButton"), "clicked");
    QQuickItem* message = ViewScene::findShown(root, "importValidationMessage");
    ASSERT_TRUE(message);
    EXPECT_EQ(message->property("textFormat").toInt(), int(Qt::PlainText));
    EXPECT_FALSE(ViewScene::findShown(root, "importCollectionButton"));
}

// A stranger's list of a megabyte whose title is one million characters is refused at once, by
// the limit the core would refuse it with; a title at that limit is shown in a few lines. The
// bound is loose enough for a machine busy with other work.
TEST_P(ImportSharedList, ALongTitleIsRefusedOrShortenedAtOnce)
{
    ImportSharedListController* controller = nullptr;
    QQuickItem* root = showPage(controller);
    ASSERT_TRUE(root);

    // Gives the milliseconds from the click until the events it queued have been handled, so
    // layout work put off to the event loop is part of the time.
    const auto paste = [&](const QString& title) {
        clipboard = QStringLiteral("title: ") + title + QStringLiteral("\nbooks: []\n");
        QElapsedTimer shown;
        shown.start();
        QMetaObject::invokeMethod(ViewScene::findShown(root, "pasteFromClipboardButton"),
                                  "clicked");
        QCoreApplication::processEvents();
        return shown.elapsed();
    };
    // With the text around it the list is 1,000,018 bytes, still under 1 MiB (1,048,576), so it is
    // the title's own limit that refuses it.
    EXPECT_LT(paste(QString(1000000, QLatin1Char('x'))), 4000);
    QQuickItem* message = ViewScene::findShown(root, "importValidationMessage");
    ASSERT_TRUE(message);
    EXPECT_EQ(message->property("text").toString(),
              QStringLiteral("The list's title is longer than 4096 bytes"));
    EXPECT_FALSE(ViewScene::findShown(root, "importCollectionButton"));

    // Brings the start view back, because the paste button is not shown beside a result.
    controller->chooseDifferentFile();
    QCoreApplication::processEvents();
    // 819 times five characters is 4095, just inside the limit of 4096 bytes. The blanks give the
    // text places to wrap, so the cut has to come from the limit on lines.
    EXPECT_LT(paste(QStringLiteral("word ").repeated(819)), 4000);
    QQuickItem* title = ViewScene::findShown(root, "importPreviewTitle");
    ASSERT_TRUE(title);
    EXPECT_LE(title->property("lineCount").toInt(), 3);
    EXPECT_TRUE(title->property("truncated").toBool());
    EXPECT_TRUE(ViewScene::findShown(root, "importCollectionButton"));
}

// Runs each test of the suite once for each value in kBothModes, with modeName giving the suffix
// of the test's name.
INSTANTIATE_TEST_SUITE_P(Modes, ImportSharedList, kBothModes, modeName);
