// The curated lists page over the real core (both client modes): the split by the reader's
// languages, how much of each list the catalogue holds, the import with each status, the status
// dialog's cancel, and the page offscreen at both widths.

#include "app/support/echo_translation.h"
#include "app/ui/catalogue/forms/add_book_fixture.h"
#include "app/ui/support/view_scene.h"

#include "services/import_export/curated_lists_service.h"
#include "ui/collections/import/import_curated_list_controller.h"
#include "ui/frame/routing/route_page.h"

#include <QQuickItem>
#include <QQuickWindow>

using namespace vellumora;
using namespace vellumora::testing;
using nlohmann::ordered_json;

namespace {

// Five books: one catalogued and owned, one catalogued as a wish, one whose French edition is
// catalogued, two unknown anywhere.
const QByteArray kFrenchList = R"(id: five
title: {en: Five books, fr: Cinq livres}
description: {en: A sampler, fr: Un échantillon}
content_languages: [fr]
tags: [a, b, c, d, e]
books:
  - isbn: "9780306406157"
    note: "Owned - Someone"
  - isbn: "978-1-86197-271-2"
    note: "Wished - Someone"
  - isbn: "9780141439518"
    note: "Pride and Prejudice - Jane Austen"
    alt_editions: {fr: "9782070368228"}
  - isbn: "9780000000002"
  - isbn: "9780000000019"
    note: " - begins with the separator"
)";

// The short forms of the format: title and description as plain strings instead of one per
// language, and a book as a bare ISBN instead of a map.
const QByteArray kGermanList = R"(id: german
title: Deutsche Liste
description: Nur auf Deutsch
content_languages: [de]
books: ["9783161484100"]
)";

class ImportCuratedList : public AddBookTest
{
protected:
    void SetUp() override
    {
        AddBookTest::SetUp();
        // Points the book lookups at the fixture's own catalogue server, before any page can
        // import. The variables belong to the process, so each test's SetUp writes them anew with
        // its server's address.
        for (const char* name : kLookupVariables)
            qputenv(name, catalogue->base().toUtf8());
        // The lists are named by id alone although their files lie in different folders. The
        // second category names a list that has no file, and its icon is one the page does not
        // know.
        write("index.yml", "categories:\n"
                           "  - id: mixed\n    title: {en: Mixed, fr: Mélange}\n"
                           "    icon: emoji_events\n    lists: [five, german]\n"
                           "  - id: empty\n    title: {en: Empty}\n    icon: rocket\n"
                           "    lists: [nothing]\n");
        write("awards/five.yml", kFrenchList);
        write("genres/german.yml", kGermanList);
        // The ISBNs are spelled differently on purpose: the wish is stored without hyphens and
        // listed with them, the French edition is given with hyphens and listed without. Counting
        // them as catalogued depends on comparing past the hyphens.
        createBook("Owned", "9780306406157");
        // Posted directly to the server so that `owned` can be false: a wish is in the catalogue
        // without being owned, and the cards count it all the same.
        const HttpResponse wished = awaitTask(server.post(
            "/api/books",
            ordered_json{{"title", "Wished"}, {"isbn", "9781861972712"}, {"owned", false}}));
        ASSERT_LT(wished.statusCode, 300);
        createBook("Orgueil et Préjugés", "978-2-07-036822-8");
    }
    void write(const QString& relative, const QByteArray& text)
    {
        const QString file = path(QStringLiteral("curated/") + relative);
        // The list files go into subfolders that do not exist yet, and opening a file for writing
        // does not create them.
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(text);
    }

    std::unique_ptr<ImportCuratedListController> page(ApiService* client = nullptr)
    {
        // The callbacks capture the fixture and read its fields when called, so a test can change
        // `language` or `languages` under a living page. The page must be destroyed before the
        // fixture, and before `client` if one is given.
        auto c =
            std::make_unique<ImportCuratedListController>(ImportCuratedListController::Services{
                client ? *client : *api,
                snacks,
                lists,
                echoTranslation,
                [this] { return language; },
                [this] { return languages; },
                [this] { ++catalogueChanges; },
                [this](QVariant value) { closedWith.append(value); },
                [this](const QString& line) { log.append(line); },
            });
        c->start();
        return c;
    }
    static QVariantMap cardOf(const QVariantList& cards, const QString& id)
    {
        // An unknown id gives an empty map, whose values are invalid variants, so a missing card
        // shows up in the comparison that follows.
        for (const QVariant& card : cards)
            if (card.toMap().value("id").toString() == id)
                return card.toMap();
        return {};
    }
    // Answers the status dialog the page opened with `status`, or cancels it (none).
    void answerStatus(ImportCuratedListController& c, std::optional<QString> status)
    {
        // The open dialogs are copied before one is answered, since answering changes the list.
        const QList<ViewPrompts::Open> open = c.prompts()->open();
        ASSERT_EQ(open.size(), 1);
        EXPECT_EQ(open[0].kind, "importStatus");
        EXPECT_EQ(open[0].args.value("title").toString(), "import_list_title title=Cinq livres");
        // The count is the whole list, 5, including the three books already catalogued. The
        // expected texts are a translation key followed by its arguments, as the echo translation
        // writes them.
        EXPECT_EQ(open[0].args.value("description").toString(), "import_list_desc count=5");
        if (status)
            c.prompts()->answer(open[0].serial, *status);
        else
            c.prompts()->dismiss(open[0].serial);
    }
    // The dialog's answer resumes the page from the event loop: the import starts there.
    bool waitImportStarted(ImportCuratedListController& c)
    {
        return QTest::qWaitFor([&] { return c.importing(); }, 5000);
    }
    bool waitImported(ImportCuratedListController& c)
    {
        // The start has to be awaited first: right after the answer importing() is still false,
        // and waiting for the end alone would succeed before anything had run.
        return waitImportStarted(c) && QTest::qWaitFor([&] { return !c.importing(); }, 20000);
    }
    // Read from the server itself, so the checks do not depend on what the page believes it has
    // imported.
    ordered_json books() { return awaitTask(server.get("/api/books")).data["books"]; }

    static constexpr const char* kLookupVariables[] = {
        "VELLUMORA_OPENLIBRARY_URL", "VELLUMORA_GOOGLE_BOOKS_URL", "VELLUMORA_INVENTAIRE_URL",
        "VELLUMORA_BNF_URL"};

    // Built with the fixture, before SetUp writes the folder, so the files have to be read later
    // than in the constructor.
    CuratedListsService lists{path(QStringLiteral("curated"))};
    QString language = QStringLiteral("fr");
    QSet<QString> languages{QStringLiteral("fr"), QStringLiteral("en")};
    int catalogueChanges = 0;
    QVariantList closedWith;
    QStringList log;
};

} // namespace

TEST_P(ImportCuratedList, CardsCountTheCataloguedBooksAndSplitByLanguage)
{
    auto c = page();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !c->loading(); }, 10000));
    // Nothing was selected by the test: the page opens on the first category of the index.
    EXPECT_EQ(c->selectedCategory(), "mixed");
    // A category stays listed even if none of its lists can be found.
    ASSERT_EQ(c->categories().size(), 2);
    EXPECT_EQ(c->categories()[0].toMap().value("title"), QStringLiteral("Mélange"));
    EXPECT_EQ(c->categories()[1].toMap().value("icon"), "list") << "an unknown icon";

    // French reader: the French list in the reader's languages, the German one folded away.
    ASSERT_EQ(c->yourLists().size(), 1);
    ASSERT_EQ(c->otherLists().size(), 1);
    EXPECT_EQ(c->otherLanguagesHint(), "curated_other_languages_hint count=1");
    const QVariantMap five = c->yourLists()[0].toMap();
    EXPECT_EQ(five.value("title"), "Cinq livres");
    EXPECT_EQ(five.value("owned"), 3) << "owned, wished and the French edition";
    EXPECT_EQ(five.value("total"), 5);
    EXPECT_FALSE(five.value("complete").toBool());
    // 3 of 5 books: 3 / 5 = 0.6.
    EXPECT_DOUBLE_EQ(five.value("progress").toDouble(), 0.6);
    // The titles come from the notes, cut at " - ": "Pride and Prejudice - Jane Austen" loses its
    // author. Three titles are shown, so the text below announces 5 - 3 = 2 more.
    EXPECT_EQ(five.value("books").toStringList(),
              QStringList({"Owned", "Wished", "Pride and Prejudice"}));
    EXPECT_EQ(five.value("moreText"), "curated_more_books count=2");
    // The list has five tags and the card stops at four.
    EXPECT_EQ(five.value("tags").toStringList(), QStringList({"a", "b", "c", "d"}));
    EXPECT_EQ(five.value("languages"), QStringLiteral("Français"));
    EXPECT_EQ(cardOf(c->otherLists(), "german").value("languages"), "Deutsch");

    // Cutting at the separator would leave an empty title here, so the note is kept whole, with
    // its leading space.
    EXPECT_EQ(ImportCuratedListController::displayTitle(
                  CuratedBook{.isbn = "9780000000019", .note = " - begins"}),
              " - begins");
    // A region is kept in the name, a code without a known name is shown in capitals, and the
    // order given is kept.
    EXPECT_EQ(ImportCuratedListController::languageLabel({"pt-BR", "xx", "bg"}),
              QStringLiteral("Português (Brasil), XX, Български"));

    // An English reader counts the main edition; with no list in their languages every list shows
    // without headers.
    language = QStringLiteral("en");
    languages = {QStringLiteral("en")};
    // Splits the lists again on the spot, which is why the checks below do not wait.
    c->languagesChanged();
    EXPECT_TRUE(c->yourLists().isEmpty());
    EXPECT_EQ(c->otherLists().size(), 2);
    // A second page, so that the books are counted with the new language: the French edition no
    // longer stands for its book, which leaves the owned and the wished one, 2 instead of 3.
    auto english = page();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !english->loading(); }, 10000));
    EXPECT_EQ(cardOf(english->otherLists(), "five").value("owned"), 2);

    // A category whose lists are all missing shows none.
    c->selectCategory(QStringLiteral("empty"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !c->loading(); }, 10000));
    EXPECT_TRUE(c->yourLists().isEmpty());
    EXPECT_TRUE(c->otherLists().isEmpty());
}

TEST_P(ImportCuratedList, AnUnreadableCatalogueOrIndexShowsNothingOwnedOrNoLists)
{
    // A local port where no server is expected to answer. Declared before the page, which keeps
    // using it and so has to be destroyed first.
    ApiService unreachable(AuthService(), QStringLiteral("http://127.0.0.1:9"));
    auto c = page(&unreachable);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !c->loading(); }, 10000));
    // The failure costs the counts and not the lists: the card is still there, with 0 owned, and
    // the error is logged once.
    EXPECT_EQ(cardOf(c->yourLists(), "five").value("owned"), 0);
    EXPECT_TRUE(log.filter(QStringLiteral("Error loading library ISBNs: ")).size() == 1)
        << log.join('\n').toStdString();

    QFile::remove(path(QStringLiteral("curated/index.yml")));
    // A fresh service takes the place of the fixture's, so nothing that one may already have read
    // can stand in for the removed index.
    CuratedListsService empty{path(QStringLiteral("curated"))};
    std::swap(lists, empty);
    log.clear();
    auto none = page();
    // Not awaited: without an index the page is done by the time start() returns.
    EXPECT_FALSE(none->loading());
    EXPECT_TRUE(none->categories().isEmpty());
    EXPECT_TRUE(none->yourLists().isEmpty() && none->otherLists().isEmpty());
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log[0].startsWith("Error loading curated categories: ")) << log[0].toStdString();
}

TEST_P(ImportCuratedList, ImportingGivesTheBooksTheChosenStatus)
{
    // What each answer should leave on a new book: "owned" sets no reading status, and "wanting"
    // is the one case that does not make the book owned.
    const struct
    {
        const char* status;
        bool owned;
        const char* readingStatus;
    } cases[] = {{"owned", true, ""}, {"to_read", true, "to_read"}, {"wanting", false, "wanting"}};
    for (const auto& expected : cases) {
        SCOPED_TRACE(expected.status);
        closedWith.clear();
        catalogueChanges = 0;
        auto c = page();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !c->loading(); }, 10000));
        ASSERT_EQ(c->yourLists().size(), 1);
        c->importList(QStringLiteral("five"));
        // importList() has opened its dialog by the time it returns, so it can be answered at
        // once.
        answerStatus(*c, QString::fromLatin1(expected.status));
        ASSERT_TRUE(waitImported(*c));
        // Compared as a whole list: the page must close exactly once, with true. On a failure the
        // snack message tells why.
        ASSERT_EQ(closedWith, QVariantList{true}) << snacks.message().toStdString();
        EXPECT_EQ(catalogueChanges, 1);
        EXPECT_TRUE(snacks.message().startsWith("collection_created title=Cinq livres count="))
            << snacks.message().toStdString();
        // The unknown books were created with the status; catalogued ones stay as they were.
        for (const auto& book : books()) {
            if (book.value("isbn", "") != "9780000000002")
                continue;
            // The default is the opposite of what is expected, so a book without the field fails:
            // with "owned" expected true, an absent field reads as false.
            EXPECT_EQ(book.value("owned", !expected.owned), expected.owned);
            // An absent status and a null one both count as none. The null has to be caught first,
            // because reading it as a string would throw.
            EXPECT_EQ(book.value("reading_status", ordered_json("")).is_null()
                          ? ""
                          : book.value("reading_status", ""),
                      expected.readingStatus);
        }
        // The next case imports again: the created books are catalogued now.
        for (const auto& book : books())
            if (book.value("isbn", "") == "9780000000002" ||
                book.value("isbn", "") == "9780000000019")
                awaitTask(server.deleteResource(
                    QStringLiteral("/api/books/%1").arg(book["id"].get<int>())));
    }
    // Every round made a collection of its own, even under the same title: three cases, three
    // collections.
    EXPECT_EQ(awaitTask(api->getCollections()).size(), 3);
}

TEST_P(ImportCuratedList, CancellingImportsNothingAndAnImportBlocksTheChips)
{
    auto c = page();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !c->loading(); }, 10000));
    c->importList(QStringLiteral("five"));
    answerStatus(*c, std::nullopt);
    // Gives the page time to resume after the cancel, so an import started by mistake would be
    // seen.
    QTest::qWait(20);
    EXPECT_FALSE(c->importing());
    EXPECT_TRUE(awaitTask(api->getCollections()).isEmpty());
    EXPECT_TRUE(closedWith.isEmpty());

    // The same page accepts another import after a cancelled one.
    c->importList(QStringLiteral("five"));
    answerStatus(*c, QStringLiteral("wanting"));
    ASSERT_TRUE(waitImportStarted(*c));
    // Both calls fall while the import runs and must be ignored: the category stays and no dialog
    // opens.
    c->selectCategory(QStringLiteral("empty"));
    c->importList(QStringLiteral("five"));
    EXPECT_EQ(c->selectedCategory(), "mixed");
    EXPECT_TRUE(c->prompts()->open().isEmpty()) << "no second dialog while importing";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !c->importing(); }, 20000));
    // One collection in all: neither the cancelled attempt nor the one made during the import left
    // another.
    EXPECT_EQ(awaitTask(api->getCollections()).size(), 1);
}

TEST_P(ImportCuratedList, ThePageShowsOneColumnBelow600AndTheStatusDialog)
{
    ViewScene scene(*settings);
    RoutePage::Contents contents;
    contents.screen = QStringLiteral("ImportCuratedListScreen");
    RoutePage routePage(contents);
    // The route page is given the controller, so the unique_ptr lets go of it; the raw pointer is
    // kept to wait for the loading and to reach the prompts.
    auto* controller = page().release();
    routePage.setController(controller);
    // Loaded before the page is shown, so the items can be looked up below without waiting.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !controller->loading(); }, 10000));
    QString error;
    const auto window = scene.showPage("ImportCuratedListScreen", &routePage,
                                       QUrl::fromLocalFile(path("Scene.qml")), error);
    ASSERT_TRUE(window) << error.toStdString();
    QQuickItem* root = window->contentItem();
    ASSERT_TRUE(ViewScene::findShown(root, "curatedCategory_mixed"));
    ASSERT_TRUE(ViewScene::findShown(root, "curatedYourLanguages"));
    EXPECT_TRUE(ViewScene::findShown(root, "curatedOtherLanguagesHint"));
    EXPECT_FALSE(ViewScene::findShown(root, "curatedList_german")) << "folded away";

    QQuickItem* screen = ViewScene::findShown(root, "importCuratedListScreen");
    ASSERT_TRUE(screen);
    // The two widths on either side of the limit: 599 still gives one column, 600 already two.
    for (const auto& [width, columns] : {std::pair{599, 1}, std::pair{600, 2}}) {
        // The body is the page's width less nothing: the page decides from it.
        window->setWidth(width);
        // The new width reaches the layout through the event loop, so it gets a turn before the
        // check.
        QTest::qWait(10);
        EXPECT_EQ(screen->property("columns").toInt(), columns) << width;
    }

    QMetaObject::invokeMethod(ViewScene::findShown(root, "curatedOtherLanguages"), "clicked");
    EXPECT_TRUE(ViewScene::findShown(root, "curatedList_german"));
    QQuickItem* title = ViewScene::findShown(root, "curatedListTitle");
    ASSERT_TRUE(title);
    // The title comes from a list's file; as plain text, markup in it would be displayed and not
    // interpreted.
    EXPECT_EQ(title->property("textFormat").toInt(), int(Qt::PlainText));

    QMetaObject::invokeMethod(ViewScene::findShown(root, "importCurated_five"), "clicked");
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return ViewScene::findShown(root, "curatedStatusHint"); }, 5000));
    // No status has been picked yet: the hint belongs to the choice the dialog opens with.
    EXPECT_EQ(ViewScene::findShown(root, "curatedStatusHint")->property("text").toString(),
              "books_added_to_wishlist");
    // Closes the dialog, so the import waiting for its answer ends before the window and the page
    // are taken down.
    controller->prompts()->dismiss(controller->prompts()->open()[0].serial);
}

// Unlike the view tests with a single mode, these run once for each client mode.
INSTANTIATE_TEST_SUITE_P(Modes, ImportCuratedList, kBothModes, modeName);
