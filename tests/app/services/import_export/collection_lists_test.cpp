// Reading lists against the real core in both client modes: importing a list into a new
// collection (catalogued books join as they are, missing ones are looked up on a loopback
// catalogue and created), and sharing a collection as a list file.

#include "app/data/core_modes_fixture.h"

#include "platform/share_sheet.h"
#include "services/import_export/collection_export_service.h"
#include "services/import_export/collection_import_service.h"
#include "services/import_export/reading_list_reader.h"
#include "services/translation_service.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>

using namespace vellumora;
using namespace vellumora::testing;
using nlohmann::ordered_json;

namespace {

// Runs import and sharing of reading lists against a core in each client mode, with the catalogue
// addresses pointed at a loopback server. SetUp starts that server and sets the addresses before a
// test body runs; import() then passes a list text through a new service, and the tests read
// books, copies and collections back from the core instead of relying on the returned result
// alone. The lookups counter links the two sides: the server raises it and a test compares it to
// tell whether a catalogue was asked. Sharing ends in a sheet that records the file it is handed.
class RecordingShareSheet : public ShareSheet
{
public:
    Outcome share(const QString&, const QString&) override { return Outcome::Shared; }
    // The file is read during the call, so its content stays available to the test whatever
    // happens to the file later. The parameters are taken by value because a coroutine may outlive
    // the caller's arguments.
    QCoro::Task<Outcome> shareFile(QString path, QString subject, QString text) override
    {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        shared.push_back({path, subject, text, QString::fromUtf8(file.readAll())});
        co_return Outcome::Shared;
    }
    struct Shared
    {
        QString path, subject, text, content;
    };
    // Gets one entry for each shareFile call and none from share(), so its size tells how many
    // files were handed over.
    std::vector<Shared> shared;
};

class CollectionLists : public CoreModesTest
{
protected:
    void SetUp() override
    {
        CoreModesTest::SetUp();
        setUpLibrary();
        // The outside catalogues: Open Library knows the French edition of Dune, nobody knows
        // anything else.
        catalogue = std::make_unique<LoopbackServer>([this](httplib::Server& server) {
            // One pattern takes the GET requests for all five base addresses set below, so a
            // request that is not the known edition ends in the 404.
            server.Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
                const std::string bibkeys = req.get_param_value("bibkeys");
                // Only the Open Library book route is counted, known ISBN or not; requests under
                // /covers, /gb, /inv and /bnf leave the counter alone.
                if (req.path == "/ol/api/books")
                    ++lookups;
                // The whole parameter must match, so a request naming several keys at once gets
                // the 404. A request without the parameter gives an empty string and does not
                // match either.
                if (bibkeys == "ISBN:9782266320481") {
                    res.set_content(R"({"ISBN:9782266320481": {"title": "Dune",
                        "authors": [{"name": "Frank Herbert"}], "publishers": [{"name": "Pocket"}],
                        "publish_date": "2021"}})",
                                    "application/json");
                    return;
                }
                res.status = 404;
            });
        });
        const QByteArray base = catalogue->base().toUtf8();
        // These hold for the whole process. They can only be set once the server exists, and the
        // next SetUp overwrites them with the address of its own server.
        qputenv("VELLUMORA_OPENLIBRARY_URL", base + "/ol");
        qputenv("VELLUMORA_OPENLIBRARY_COVERS_URL", base + "/covers");
        qputenv("VELLUMORA_GOOGLE_BOOKS_URL", base + "/gb");
        qputenv("VELLUMORA_INVENTAIRE_URL", base + "/inv");
        qputenv("VELLUMORA_BNF_URL", base + "/bnf");
    }
    void TearDown() override
    {
        // Drops the server while the fixture its handler captured is still whole: lookups is
        // declared after catalogue and would otherwise be destroyed before it.
        catalogue.reset();
        CoreModesTest::TearDown();
    }

    // Builds a service for each call, so a second import cannot lean on anything the first service
    // kept. The defaults stand for a French reader importing owned books to read.
    CollectionImportResult import(const QString& text, bool owned = true,
                                  const QString& status = QStringLiteral("to_read"),
                                  const QString& language = QStringLiteral("fr"))
    {
        CollectionImportService service(*api);
        return awaitTask(service.importFromYaml(text, owned, status, language));
    }

    ordered_json books() { return awaitTask(server.get("/api/books")).data["books"]; }
    // Scans the full book list and gives the first match, or a JSON null when there is none, which
    // callers test with is_null() or is_object(). A book without an isbn key compares as null and
    // never matches a text.
    ordered_json bookWithIsbn(const std::string& isbn)
    {
        for (const auto& book : books())
            if (book.value("isbn", ordered_json()) == isbn)
                return book;
        return nullptr;
    }
    // Takes both shapes of answer, a bare array or an object with the array under "copies"; an
    // object without that key counts as 0 copies.
    std::size_t copiesOf(std::int64_t bookId)
    {
        const ordered_json data =
            awaitTask(server.get(QStringLiteral("/api/books/%1/copies").arg(bookId))).data;
        return data.is_array() ? data.size() : data.value("copies", ordered_json::array()).size();
    }
    ordered_json collectionBooks(const Collection& c)
    {
        return awaitTask(api->getCollectionBooks(c.id()));
    }

    std::unique_ptr<LoopbackServer> catalogue;
    // Atomic because the server's handler writes it while the test body reads it. Each test starts
    // from 0, as gtest builds a new fixture for it.
    std::atomic<int> lookups = 0;
};

// Three kinds of entry: a bare ISBN, one with a French edition beside the main one, and one no
// catalogue knows and no note describes. For a French reader they resolve to 9782070368228,
// 9782266320481 and 9780306406157.
const QString kList = QStringLiteral("title:\n  en: Summer reads\n  fr: \"Lectures d'été\"\n"
                                     "books:\n"
                                     "  - \"9782070368228\"\n"
                                     "  - isbn: \"9780441013593\"\n"
                                     "    note: \"Dune - Frank Herbert\"\n"
                                     "    alt_editions: {fr: \"9782266320481\"}\n"
                                     "  - \"9780306406157\"\n");

} // namespace

// A catalogued book joins unchanged; a missing one is looked up and created once; importing again
// creates no book.
TEST_P(CollectionLists, ImportMakesOneCollectionAndCreatesOnlyMissingBooks)
{
    const std::int64_t stranger = createBook("L'Étranger", "9782070368228");
    // The whole record is kept, so the later comparison catches a change in any field, including
    // the status and ownership that the import passes along.
    const ordered_json before = bookWithIsbn("9782070368228");

    const CollectionImportResult result = import(kList);
    ASSERT_FALSE(result.error) << result.error->toStdString();
    ASSERT_TRUE(result.collection);
    EXPECT_EQ(result.collection->name(), QStringLiteral("Lectures d'été"));
    // Counts list entries that reached the collection, not books created: 3 here, although one was
    // already in the library and only two are new.
    EXPECT_EQ(result.imported, 3);
    EXPECT_EQ(result.skipped, 0);

    EXPECT_EQ(books().size(), 3u);
    EXPECT_EQ(bookWithIsbn("9782070368228"), before);
    const ordered_json dune = bookWithIsbn("9782266320481");
    ASSERT_TRUE(dune.is_object()) << "the French edition is created";
    EXPECT_EQ(dune["title"], "Dune");
    EXPECT_EQ(dune["author"], "Frank Herbert");
    EXPECT_EQ(dune["publisher"], "Pocket");
    // The French edition takes the place of the main one; the main ISBN is not stored beside it.
    EXPECT_TRUE(bookWithIsbn("9780441013593").is_null());
    EXPECT_EQ(bookWithIsbn("9780306406157")["title"], "Untitled");
    const ordered_json members = collectionBooks(*result.collection);
    ASSERT_EQ(members.size(), 3u);
    EXPECT_EQ(members[0]["id"], stranger);

    // Taken after the first import, so only requests made by the second one can move the counter.
    const int lookupsBefore = lookups;
    const CollectionImportResult again = import(kList);
    EXPECT_EQ(again.imported, 3);
    EXPECT_EQ(books().size(), 3u) << "importing again creates no book";
    EXPECT_EQ(lookups, lookupsBefore) << "catalogued books are not looked up";
    // The same list gives a second collection; it is not merged into the first one of that name.
    EXPECT_NE(again.collection->id(), result.collection->id());
}

TEST_P(CollectionLists, AnIsbnTwiceGivesOneBookAndAnEnglishReaderGetsTheMainEdition)
{
    const CollectionImportResult result =
        import(QStringLiteral("title: {en: Summer reads, fr: Été}\nbooks:\n"
                              "  - \"9780306406157\"\n  - \"978-0-306-40615-7\"\n"
                              "  - isbn: \"9780441013593\"\n    note: \"Dune - Frank Herbert\"\n"
                              "    alt_editions: {fr: \"9782266320481\"}\n"
                              "    publisher: Ace\n    published_date: \"1990-09-01\"\n"
                              "    cover_url: \"file:///etc/passwd\"\n"),
               true, QStringLiteral("to_read"), QStringLiteral("en"));
    ASSERT_TRUE(result.collection);
    EXPECT_EQ(result.collection->name(), "Summer reads");
    // Three entries are counted, but the plain and the hyphenated form are the same ISBN once the
    // hyphens go, which leaves 2 books and 2 members.
    EXPECT_EQ(result.imported, 3);
    EXPECT_EQ(books().size(), 2u);
    EXPECT_EQ(collectionBooks(*result.collection).size(), 2u);
    // Nobody knows the English edition: the note gives the title, the list the rest.
    const ordered_json dune = bookWithIsbn("9780441013593");
    ASSERT_TRUE(dune.is_object());
    EXPECT_EQ(dune["title"], "Dune");
    EXPECT_EQ(dune["publisher"], "Ace");
    // Only the year of "1990-09-01" is kept, as a number.
    EXPECT_EQ(dune["publication_year"], 1990);
    // The file: address in the list does not become the book's cover. A missing key and an
    // explicit null both pass here.
    EXPECT_TRUE(dune.value("cover_url", ordered_json()).is_null()) << dune.dump();
}

TEST_P(CollectionLists, ImportedBooksGetTheChosenStatus)
{
    struct Case
    {
        const char* status;
        bool owned;
        const char* isbn;
    };
    // What the import screen passes for "owned", "to_read" and "wanting".
    const Case cases[] = {{"to_read", true, "9780306406157"}, {"wanting", false, "9781861972712"}};
    // Both cases share one library, so each needs its own ISBN: a book already catalogued would
    // join unchanged and keep its first status.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        const CollectionImportResult result =
            import(QStringLiteral("title: x\nbooks: [\"%1\"]\n").arg(c.isbn), c.owned, c.status);
        ASSERT_EQ(result.imported, 1);
        const ordered_json book = bookWithIsbn(c.isbn);
        EXPECT_EQ(book["owned"], c.owned);
        EXPECT_EQ(book["reading_status"], c.status);
        // The bridge gives an owned book its copy; a wanted book has none in either mode.
        if (!c.owned || bridgeMode()) {
            EXPECT_EQ(copiesOf(book["id"].get<std::int64_t>()), c.owned ? 1u : 0u);
        }
    }
}

TEST_P(CollectionLists, AListThatCannotBecomeACollectionCreatesNothing)
{
    const CollectionImportResult refused =
        import(QStringLiteral("title: \"   \"\nbooks: [\"9782266320481\"]\n"));
    EXPECT_TRUE(refused.error);
    EXPECT_FALSE(refused.collection);
    // The blank title is refused before any book is looked up, even though the catalogue knows
    // this ISBN.
    EXPECT_EQ(lookups, 0);

    // Without quotes the ISBN is a YAML number, not a text, and that one entry refuses the import
    // through result.error.
    const CollectionImportResult badEntry =
        import(QStringLiteral("title: x\nbooks:\n  - 9782070368228\n"));
    EXPECT_EQ(badEntry.error, QStringLiteral("Invalid book format: 9782070368228"));

    CollectionImportService service(*api);
    // A numeric title takes another way out: the exception leaves importFromYaml instead of being
    // put in result.error, so a caller has to handle both.
    EXPECT_THROW(awaitTask(service.importFromYaml(QStringLiteral("title: 12\nbooks: []\n"), true,
                                                  QStringLiteral("to_read"), QStringLiteral("fr"))),
                 ListFormatError);
    // Checked once after all three attempts, so a book or collection left behind by any of them
    // shows here.
    EXPECT_TRUE(books().empty());
    EXPECT_TRUE(awaitTask(api->getCollections()).isEmpty());
}

TEST_P(CollectionLists, SharingWritesTheListIntoAPrivateFolder)
{
    const Collection polars =
        awaitTask(api->createCollection(QStringLiteral("Été, polars & Co."), std::nullopt));
    awaitTask(api->addBookToCollection(polars.id(), createBook("L'Étranger", "9782070368228")));
    // A book without an ISBN still counts in the message, hence "2 livres" below.
    awaitTask(api->addBookToCollection(polars.id(), createBook("Sans ISBN")));

    // Loaded before sharing, since the message is expected in French.
    awaitTask(TranslationService::loadTranslations());
    RecordingShareSheet sheet;
    CollectionExportService service(*api, sheet, AppLocale{QStringLiteral("fr"), {}});
    awaitTask(service.shareCollection(polars));
    ASSERT_EQ(sheet.shared.size(), 1u);
    const auto& shared = sheet.shared.front();
    EXPECT_EQ(QFileInfo(shared.path).fileName(), "ete-polars-co.vellumora.yml");
    // Qt keeps permissions as hex digits for owner, user, group and others, so 0x0077 picks the
    // last two: 0x7700 & 0x0077 is 0, while 0x7755 would leave 0x0055.
    EXPECT_EQ(int(QFileInfo(QFileInfo(shared.path).path()).permissions()) & 0x0077, 0)
        << "only this user may enter the folder";
    EXPECT_EQ(shared.subject, QStringLiteral("Vellumora: Été, polars & Co."));
    EXPECT_EQ(shared.text,
              QStringLiteral("Liste de lecture «\u00A0Été, polars & Co.\u00A0» (2 livres)"));
    // The book was created without an author, and the note fills the gap with "Unknown".
    EXPECT_TRUE(shared.content.contains("  - isbn: \"9782070368228\"\n"
                                        "    note: \"L'Étranger - Unknown\"\n"));
    const CuratedList back = ReadingListReader::parse(shared.content);
    EXPECT_EQ(back.getTitle("fr"), QStringLiteral("Été, polars & Co."));

    // A collection whose books cannot be read is not shared as an empty list.
    const Collection gone = awaitTask(api->createCollection(QStringLiteral("Gone"), std::nullopt));
    // The local object still carries the id after the deletion, so sharing starts normally and
    // fails only when it asks the core.
    awaitTask(api->deleteCollection(gone.id()));
    EXPECT_ANY_THROW(awaitTask(service.shareCollection(gone)));
    // Still the one file from before: the failure came before anything reached the sheet.
    EXPECT_EQ(sheet.shared.size(), 1u);
}

// Without this instantiation none of the TEST_P bodies above would run; it runs each of them once
// for every mode in kBothModes.
INSTANTIATE_TEST_SUITE_P(BothModes, CollectionLists, kBothModes, modeName);
