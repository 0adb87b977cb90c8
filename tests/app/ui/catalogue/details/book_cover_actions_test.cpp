// A book's cover actions over the real core: the sheet's entries, choosing a file, searching
// online by ISBN then by title, removing, and what the user is told each time.

#include "app/services/covers/cover_image_fixtures.h"
#include "app/ui/catalogue/details/book_details_fixture.h"

#include "services/api/api_service.h"
#include "ui/catalogue/details/book_details_cover_actions.h"

#include <QFile>
#include <QImageReader>

using namespace vellumora;
using namespace vellumora::testing;

namespace {

// Runs a book's cover actions against the real core and checks the stored cover, the messages and
// the page's change marks. Each test creates a book, scripts the user's replies through answer,
// opens the page and awaits one action. The fixture records what was asked, searched, evicted and
// reported, and tests that loop over cases clear the records they compare. A second fixture runs
// the online search in the HTTP mode, where it finds nothing, and a plain test covers the
// preference that turns on Google Books.
class CoverActions : public BookDetailsTest
{
protected:
    // Waits for the core to create the book and takes the id from its reply. The reply must hold
    // an id, or get() throws and the test fails.
    std::int64_t bookWith(nlohmann::ordered_json fields)
    {
        return awaitTask(api->createBook(fields)).data["id"].get<std::int64_t>();
    }
    // The file is closed when f goes out of scope, so its bytes are on disk by the time the caller
    // uses the returned path.
    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        QFile f(path(name));
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return f.fileName();
    }
    std::optional<QString> storedCover(std::int64_t id) { return stored(id).storedCoverUrl(); }

    static CoverCandidate candidate(const char* url, const char* source = "OpenLibrary")
    {
        return CoverCandidate(QString::fromLatin1(url), QString::fromLatin1(source));
    }
};

// Sets the results of the ISBN and title searches, runs one online search and compares what was
// searched, asked, stored and reported. The title search follows only when the ISBN search gave
// fewer than two candidates.
TEST_P(CoverActions, SearchOutcomes)
{
    struct Case
    {
        const char* name;
        QList<CoverCandidate> isbn, title;
        int pickerSize; // 0: no picker
        bool titleSearched;
        const char* message;
        const char* applied; // the cover stored, or null
    };
    // One ISBN result that the title search repeats is a single candidate and is stored without
    // asking. One candidate found by title alone still goes to the picker. Two equal addresses
    // within the title results are not merged, so the picker gets both.
    const Case cases[] = {
        {"one isbn, same by title",
         {candidate("https://c/1.jpg")},
         {candidate("https://c/1.jpg")},
         0,
         true,
         "info: cover_found",
         "https://c/1.jpg"},
        {"one isbn, another by title",
         {candidate("https://c/1.jpg")},
         {candidate("https://c/2.jpg", "BNF")},
         2,
         true,
         "info: cover_updated",
         "https://c/2.jpg"},
        {"two isbn",
         {candidate("https://c/1.jpg"), candidate("https://c/2.jpg")},
         {},
         2,
         false,
         "info: cover_updated",
         "https://c/2.jpg"},
        {"one by title only",
         {},
         {candidate("https://c/3.jpg")},
         1,
         true,
         "info: cover_updated",
         "https://c/2.jpg"},
        {"the same new address twice",
         {},
         {candidate("https://c/4.jpg"), candidate("https://c/4.jpg")},
         2,
         true,
         "info: cover_updated",
         "https://c/2.jpg"},
        {"none", {}, {}, 0, true, "info: cover_not_found", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto id =
            bookWith({{"title", "Ubik"}, {"author", "Philip K. Dick"}, {"isbn", "9780547572291"}});
        byIsbn = c.isbn;
        byTitle = c.title;
        // These records belong to the fixture and would carry over from the case before. The
        // messages are not cleared, which is why only the last one is compared.
        searches.clear();
        asked.clear();
        lastArgs.clear();
        hub = RecordingHub();
        // The picker answers with the second candidate when there is one.
        answer = [](const QString& kind, const QVariantMap& args) -> QVariant {
            if (kind != "coverPicker")
                return {};
            const auto list = args["candidates"].toList();
            // An answer of 3.jpg or 4.jpg is turned into 2.jpg, an address that was no candidate
            // in those cases. Finding 2.jpg stored shows that the page keeps the address the
            // picker returned.
            return list.value(list.size() > 1 ? 1 : 0)
                .toMap()["coverUrl"]
                .toString()
                .replace("3.jpg", "2.jpg")
                .replace("4.jpg", "2.jpg");
        };
        open(id);
        ASSERT_TRUE(page->loaded());
        awaitTask(page->coverActions().searchCoverOnline());
        ASSERT_FALSE(searches.isEmpty());
        EXPECT_EQ(searches.first(), QString("isbn:9780547572291"));
        // The list holds the ISBN search first and the title search, if there was one, second.
        EXPECT_EQ(searches.size() == 2, c.titleSearched);
        EXPECT_EQ(asked.contains("coverPicker"), c.pickerSize > 0);
        if (c.pickerSize)
            EXPECT_EQ(lastArgs["candidates"].toList().size(), c.pickerSize);
        EXPECT_EQ(messages.last(), QString::fromLatin1(c.message));
        EXPECT_EQ(storedCover(id),
                  c.applied ? std::optional(QString::fromLatin1(c.applied)) : std::nullopt);
        // A stored cover marks the hub once, raises the cover version by one and sets the changed
        // flag. When nothing is found, none of the three moves.
        EXPECT_EQ(hub.marked, c.applied ? 1 : 0);
        EXPECT_EQ(page->coverVersion(), c.applied ? 1 : 0);
        EXPECT_EQ(page->changedFlag(), c.applied != nullptr);
    }
}

TEST_P(CoverActions, TheSheetOffersWhatTheBookAllows)
{
    const auto withIsbn =
        bookWith({{"title", "A"}, {"isbn", "9780000000002"}, {"cover_url", "https://c/a.jpg"}});
    open(withIsbn);
    // Turns the entries into short strings to compare: the action's name, followed by "(off)" when
    // the entry is disabled.
    auto actions = [this] {
        QStringList list;
        for (const QVariant& e : page->coverActions().sheetEntries())
            list.append(e.toMap()["action"].toString() +
                        (e.toMap()["enabled"].toBool() ? "" : "(off)"));
        return list;
    };
    EXPECT_EQ(actions(), QStringList({"search", "file", "remove"})); // no camera here
    EXPECT_EQ(page->coverActions().sheetTitle(), QString("cover_change"));

    open(bookWith({{"title", "B"}}));
    // With neither ISBN nor cover the first entry is disabled and has an empty action, so only
    // "(off)" is left of it. The remove entry is absent.
    EXPECT_EQ(actions(), QStringList({"(off)", "file"}));
    EXPECT_EQ(page->coverActions().sheetTitle(), QString("cover_add"));
}

TEST_P(CoverActions, AChosenFileBecomesTheCover)
{
    const auto id = bookWith({{"title", "Photo"}});
    // Orientation 6 means that the picture is shown turned by a quarter. The 4000 by 3000 pixels
    // thus become 3000 by 4000, and the stored cover is 300 by 400.
    const QString picture =
        writeFile("shot.jpg", withExifOrientation(twoColourImage({4000, 3000}), 6));
    answer = [&](const QString& kind, const QVariantMap&) -> QVariant {
        return kind == "chooseImageFile" ? QVariant(QUrl::fromLocalFile(picture)) : QVariant();
    };
    open(id);
    awaitTask(page->coverActions().pickCoverFromFile());
    // The cover is named after the book's id, so book 12 would get covers/12.jpg whatever the
    // chosen file was called.
    const QString expected = path("covers") + QStringLiteral("/%1.jpg").arg(id);
    EXPECT_EQ(storedCover(id), expected);
    EXPECT_EQ(QImageReader(expected).size(), QSize(300, 400));
    EXPECT_EQ(messages.last(), QString("info: cover_updated"));
    EXPECT_EQ(page->coverVersion(), 1);
    EXPECT_EQ(page->coverUrl(), expected); // shown at once

    const QString junk = writeFile("junk.jpg", "no picture");
    answer = [&](const QString& kind, const QVariantMap&) -> QVariant {
        return kind == "chooseImageFile" ? QVariant(junk) : QVariant();
    };
    const auto other = bookWith({{"title", "Junk"}});
    open(other);
    awaitTask(page->coverActions().pickCoverFromFile());
    EXPECT_EQ(messages.last(), QString("error: Error: Could not decode picked image"));
    // A file that cannot be decoded must leave neither a cover file nor a stored address behind.
    EXPECT_FALSE(QFile::exists(path("covers") + QStringLiteral("/%1.jpg").arg(other)));
    EXPECT_EQ(storedCover(other), std::nullopt);

    answer = nullptr; // cancelled: nothing happens
    // A cancelled choice is silent, so the number of messages is compared, not the last text.
    const auto count = messages.size();
    awaitTask(page->coverActions().pickCoverFromFile());
    EXPECT_EQ(messages.size(), count);
}

TEST_P(CoverActions, RemovingDeletesOnlyOurOwnFiles)
{
    // QFile::copy() does not create folders, so the covers folder has to exist before the copy
    // below.
    QDir().mkpath(path("covers"));
    const QString own = path("covers") + "/77.jpg";
    QFile::copy(writeFile("x.jpg", twoColourImage({10, 10})), own);
    const QString foreign = writeFile("elsewhere.jpg", twoColourImage({10, 10}));
    struct Case
    {
        QString cover;
        bool fileKept;
        bool evictedAsNetwork;
    };
    // The third path starts with the covers folder but leads out of it through "..", to the same
    // file as the second. A check on the start of the text alone would delete that foreign file.
    const Case cases[] = {{own, false, false},
                          {foreign, true, false},
                          {path("covers") + "/../elsewhere.jpg", true, false},
                          {"https://c/net.jpg", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cover.toStdString());
        const auto id = bookWith({{"title", "Covered"}, {"cover_url", c.cover.toStdString()}});
        evicted.clear();
        open(id);
        awaitTask(page->coverActions().removeCover());
        EXPECT_EQ(storedCover(id), std::nullopt);
        EXPECT_EQ(messages.last(), QString("info: cover_removed"));
        if (!c.cover.startsWith("http"))
            EXPECT_EQ(QFile::exists(QFileInfo(c.cover).absoluteFilePath()), c.fileKept);
        // Removing a cover evicts its address once, and a network address a second time. The
        // counts hold because evicted is cleared for each case.
        EXPECT_EQ(evicted.count(c.cover), c.evictedAsNetwork ? 2 : 1);
    }
}

TEST(CoverSearchPreference, GoogleBooksOnlyWhenTheFlagIsTrue)
{
    QTemporaryDir dir;
    PreferenceStore prefs(dir.filePath("p.json"));
    struct Case
    {
        std::optional<QString> stored;
        bool on;
    };
    // Only the JSON value true turns the search on. The text "true", an array and broken JSON all
    // read as off, and none of them may throw.
    const Case cases[] = {{std::nullopt, false},
                          {R"({"google_books": true})", true},
                          {R"({"google_books": "true"})", false},
                          {R"({"google_books": false})", false},
                          {R"([true])", false},
                          {"not json", false}};
    // One store serves all the cases, so the case without a value has to remove the key and not
    // just skip writing it.
    for (const Case& c : cases) {
        if (c.stored)
            prefs.setString("ffi_fallback_preferences", *c.stored);
        else
            prefs.remove("ffi_fallback_preferences");
        EXPECT_EQ(BookCoverActions::googleBooksEnabled(prefs), c.on);
    }
}

// This suite runs with true, and HttpModeSearch below runs with false, for which it asserts that
// useFfi() is off.
INSTANTIATE_TEST_SUITE_P(Core, CoverActions, ::testing::Values(true), modeName);

// The local HTTP mode of the API client finds no covers and no metadata.
class HttpModeSearch : public BookDetailsTest
{
};

TEST_P(HttpModeSearch, FindsNothing)
{
    ASSERT_FALSE(api->useFfi());
    // The fixture's dependencies are changed here so that the cover and metadata lookups reach the
    // API client itself. The page is then built by hand from them, since open() takes only an id.
    auto d = deps();
    d.coverSearch = CoverSearch{[this](QString isbn) { return api->searchAllCoversForBook(isbn); },
                                [this](QString t, std::optional<QString> a, bool g) {
                                    return api->searchAllCoversByTitle(t, a, g);
                                }};
    d.lookupMetadata = [this](QString isbn, QString lang) {
        return api->lookupBookMetadata(isbn, lang);
    };
    const auto id = awaitTask(api->createBook({{"title", "Offline"}, {"isbn", "9780000000002"}}))
                        .data["id"]
                        .get<std::int64_t>();
    // No book is handed over, so the page has nothing to show until reload() has run. The
    // dependencies are moved and d must not be used afterwards.
    page = std::make_unique<BookDetailsController>(std::move(d), id, std::nullopt);
    reload();
    awaitTask(page->coverActions().searchCoverOnline());
    EXPECT_EQ(messages.last(), QString("info: cover_not_found"));
    awaitTask(page->refreshBookMetadata());
    EXPECT_EQ(messages.last(), QString("info: refresh_metadata_not_found"));
}

INSTANTIATE_TEST_SUITE_P(Http, HttpModeSearch, ::testing::Values(false), modeName);

} // namespace
