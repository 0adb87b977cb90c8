// Book list files imported into a collection: the three formats the collection screen offers
// (CSV, JSON, plain text), read on their own and then through POST /api/collections/<id>/books.

#include "circulation/circulation_fixture.h"
#include "core/circulation/book_list_file.h"

#include "fixtures/book_lists/isbn10_export.h"

#include "core/base/core_error.h"
#include "core/catalogues/catalogue_settings.h"

#include <gmock/gmock.h>

using namespace vellumora;
using core::circulation::BookList;
using core::circulation::readBookListFile;
using nlohmann::ordered_json;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// title | author | isbn | publisher | year, "-" for none
std::string show(const core::circulation::BookListEntry& e)
{
    if (e.error)
        return e.where + ": error: " + *e.error;
    // Just an absent value turns into "-". A field holding an empty text would print as nothing
    // between the bars, so the two can be told apart in a failure.
    const auto part = [](const std::optional<std::string>& v) { return v.value_or("-"); };
    return e.where + ": " + part(e.title) + " | " + part(e.author) + " | " + part(e.isbn) + " | " +
           part(e.publisher) + " | " +
           (e.publicationYear ? std::to_string(*e.publicationYear) : std::string("-"));
}

std::vector<std::string> shown(const BookList& list)
{
    std::vector<std::string> out;
    for (const auto& e : list.entries)
        out.push_back(show(e));
    return out;
}

} // namespace

// Compares the printed entries of each sample as a whole list, so a missing, additional or
// reordered entry fails as well as a wrong field.
TEST(BookListFile, ReadsEachFormat)
{
    struct Case
    {
        const char* name;
        // The file name takes part in choosing the format but doesn't settle it: "upload" has no
        // extension and is read as JSON, and "export.txt" is read as CSV because of its header
        // row.
        std::string file, content;
        std::vector<std::string> entries;
    };
    // Rules the samples pin: ISBN13 wins over ISBN, and "Year Published" (1965) over "Year"
    // (1990). The spreadsheet guard ="..." around an ISBN is removed, a year of "n/a" is dropped
    // without refusing the row, and "1942-05-19" gives 1942. CSV keeps the hyphens of an ISBN
    // while plain text strips them. In plain text " - " parts title from author, but a leading
    // dash belongs to the title, and the nine digits 123456789 are a title, not an ISBN.
    const std::vector<Case> cases = {
        {"CSV with quotes, a protected ISBN and a blank line",
         "list.csv",
         "Title,Author,ISBN13,ISBN,Publisher,Year Published,Year\r\n"
         "\"Dune, deluxe\",Frank Herbert,\"=\"\"9780441013593\"\"\",0441013597,Ace,1965,1990\r\n"
         "\n"
         ",Nobody,,,,,\r\n"
         "\"Say \"\"hi\"\"\",,,,,n/a,\r\n",
         {"Line 2: Dune, deluxe | Frank Herbert | 9780441013593 | Ace | 1965",
          "Line 4: error: neither a title nor an ISBN", "Line 5: Say \"hi\" | - | - | - | -"}},
        {"French CSV with semicolons and an ISBN-only row",
         "liste.csv",
         "\xEF\xBB\xBFTitre;Auteur;ISBN;Éditeur;Année\n"
         "L'Étranger;Albert Camus;978-2-07-036002-4;Gallimard;1942-05-19\n"
         ";;2070360024;;\n",
         {"Line 2: L'Étranger | Albert Camus | 978-2-07-036002-4 | Gallimard | 1942",
          "Line 3: - | - | 2070360024 | - | -"}},
        {"an export whose rows carry the ISBN13 or else only the ISBN",
         "export.csv",
         fixtures::kIsbn10ExportCsv,
         {"Line 2: Dune | Frank Herbert | 9780441013593 | Ace | 2005",
          "Line 3: The Left Hand of Darkness | Ursula K. Le Guin | 0441478123 | Ace | 1987",
          "Line 4: Nadja | André Breton | - | Grove | 1994",
          "Line 5: Kindred | Octavia E. Butler | 0807083690 | Beacon | 2003",
          "Line 6: The Hobbit | J.R.R. Tolkien | 9780547928227 | Mariner | 2012",
          "Line 7: Hild | Nicola Griffith | 0374280878 | FSG | 2013"}},
        {"text: ISBNs, titles with authors, a title holding a dash",
         "list.txt",
         "ISBN 978-0-441-01359-3\n  Le Petit Prince - Saint-Exupéry  \n- starts with a dash\n"
         "Untitled\n123456789\n",
         {"Line 1: - | - | 9780441013593 | - | -",
          "Line 2: Le Petit Prince | Saint-Exupéry | - | - | -",
          "Line 3: - starts with a dash | - | - | - | -", "Line 4: Untitled | - | - | - | -",
          "Line 5: 123456789 | - | - | - | -"}},
        {"text that is a CSV export",
         "export.txt",
         "title,author\nUbik,Philip K. Dick\n",
         {"Line 2: Ubik | Philip K. Dick | - | - | -"}},
        {"JSON book list of the local API",
         "books.json",
         R"({"books": [{"title": "Dune", "authors": [{"name": "Frank Herbert"}, "B. Herbert"],
             "isbn": "9780441013593", "publication_year": "1965", "publisher": null},
            "9782070612758", {"author": "No title"}, 5, {"title": "Bad", "isbn": []}]})",
         {"Entry 1: Dune | Frank Herbert, B. Herbert | 9780441013593 | - | 1965",
          "Entry 2: - | - | 9782070612758 | - | -", "Entry 3: error: neither a title nor an ISBN",
          "Entry 4: error: not a book", "Entry 5: error: isbn is not a text"}},
        {"JSON without extension",
         "upload",
         R"([{"title": "Solaris", "year": 1961}])",
         {"Entry 1: Solaris | - | - | - | 1961"}},
    };
    for (const auto& c : cases) {
        // Adds the sample's name to a failure message, since the checks of all samples share the
        // same place in the code.
        SCOPED_TRACE(c.name);
        const auto list = readBookListFile(c.file, c.content);
        EXPECT_EQ(shown(list), c.entries);
    }
}

// A cover that is not an http or https address is dropped, whether it is a local path, a relative
// path, a network share or a file address. The entry itself stays in the list.
TEST(BookListFile, KeepsOnlyNetworkCovers)
{
    const auto list = readBookListFile("list.json", R"([
        {"title": "A", "cover_url": "https://covers.example/a.jpg"},
        {"title": "B", "cover_url": "http://covers.example/b.jpg"},
        {"title": "C", "cover_url": "/home/someone/.local/share/Vellumora/covers/c.jpg"},
        {"title": "D", "cover_url": "../../etc/passwd"},
        {"title": "E", "cover_url": "\\\\server\\share\\e.jpg"},
        {"title": "F", "cover_url": "file:///etc/passwd"}])");
    // Holds one slot per entry, empty ones included, so the position shows which entry lost its
    // cover and the length shows that no entry was lost.
    std::vector<std::optional<std::string>> covers;
    for (const auto& e : list.entries)
        covers.push_back(e.coverUrl);
    EXPECT_THAT(covers, ElementsAre("https://covers.example/a.jpg", "http://covers.example/b.jpg",
                                    std::nullopt, std::nullopt, std::nullopt, std::nullopt));
}

TEST(BookListFile, RefusesFilesThatHoldNothingUsable)
{
    // File name, content, and a part of the expected message. Blanks and line ends alone count as
    // an empty file. The "items" sample is valid JSON but has no book list, and the last sample is
    // a readable table with neither of the columns that could identify a book.
    const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
        {"empty.csv", " \n\r\n", "Empty file"},
        {"notes.txt", "", "Empty file"},
        {"books.json", "{\"books\": ", "not valid JSON"},
        {"books.json", "{\"items\": []}", "no list of books"},
        {"list.csv", "Name,Price\nx,1\n", "no title or ISBN column"},
    };
    for (const auto& [file, content, message] : cases) {
        try {
            readBookListFile(file, content);
            // Reached when nothing was thrown. Just CoreError is caught below, so an exception of
            // another type leaves the loop and fails the test too.
            ADD_FAILURE() << file << " was read";
        } catch (const core::CoreError& e) {
            EXPECT_THAT(e.what(), HasSubstr(message)) << file;
        }
    }
}

namespace {

// Uploads go through the local HTTP API into a collection made anew for each test. The catalogue
// settings are reached through static calls and so outlive the fixture object, which is why they
// are saved before the change and put back afterwards.
class CollectionImport : public vellumora::testing::CirculationFixture
{
protected:
    void SetUp() override
    {
        CirculationFixture::SetUp();
        // The outside catalogues are unreachable here: an ISBN nobody local knows stays unknown,
        // and the row says why.
        auto settings = core::catalogues::CatalogueSettings::current();
        // Copied before the addresses are overwritten, otherwise TearDown would restore the
        // unreachable ones.
        saved_ = settings;
        // Walks over pointers to the four address fields, so the assignment changes settings
        // itself and not a copy of each text.
        for (auto* url : {&settings.openLibraryUrl, &settings.googleBooksUrl,
                          &settings.inventaireUrl, &settings.bnfUrl})
            *url = "http://127.0.0.1:9";
        settings.lookupBudget = std::chrono::milliseconds(1500);
        core::catalogues::CatalogueSettings::set(settings);
        // Made last, once the base set-up has run; the id is needed for the path of each upload.
        // Turning the JSON value into a std::string throws if the reply holds no text there, so a
        // failed creation stops the test here.
        collectionId = post("/api/collections", R"({"name": "Imported"})").body["id"];
    }

    // The copies of the book in the catalogue.
    std::size_t copiesOf(std::int32_t bookId)
    {
        return get("/api/books/" + std::to_string(bookId) + "/copies").body["copies"].size();
    }
    void TearDown() override
    {
        // Put back before the base class clears up, so that later tests don't inherit the
        // unreachable addresses.
        core::catalogues::CatalogueSettings::set(saved_);
        CirculationFixture::TearDown();
    }

    // Joins the title and the owned flag in one text, for example "Dune (owned)", so one list
    // comparison checks members, order and ownership together.
    std::vector<std::string> memberTitles()
    {
        std::vector<std::string> titles;
        for (const auto& b : core.call<protocol::GetCollectionBooks>(collectionId))
            titles.push_back(b.title + (b.owned ? " (owned)" : " (wanted)"));
        return titles;
    }

    std::string collectionId;

private:
    core::catalogues::CatalogueSettings saved_;
};

} // namespace

TEST_F(CollectionImport, FindsOrCreatesEachBookAndReportsTheRest)
{
    auto existing = bookNamed("Dune");
    // Stored with hyphens while the file below gives the bare digits 9780441013593; the row finds
    // this book only if both spellings count as the same ISBN.
    existing.isbn = "978-0-441-01359-3";
    // Starts as wanted, so that the import with owned=true has something to change.
    existing.owned = false;
    const auto duneId = *core.call<protocol::CreateBook>(existing).id;
    const auto ubikId = *createBook("Ubik").id;
    // Gives the library that copies are kept in. Without it the owned rows would be reported as
    // added without a copy, as the next test shows.
    ASSERT_EQ(post("/api/setup", R"({"library_name": "Home"})").status, 200);
    // Ubik already has a copy, so the count of one further down shows that the import added no
    // second one.
    addCopy(ubikId);

    const std::string csv = "Title,Author,ISBN\n"
                            "Dune (any title),,9780441013593\n" // found by ISBN
                            "ubik,,\n"                          // found by title, ignoring case
                            "Solaris,Stanisław Lem,\n"          // created
                            ",,9780000000002\n"                 // unknown ISBN: reported
                            ",,\n";                             // reported
    const auto reply =
        upload("/api/collections/" + collectionId + "/books?owned=true", "list.csv", csv);
    ASSERT_EQ(reply.status, 200) << reply.body.dump();
    // Counts the books that are now in the collection, found (Dune, Ubik) or created (Solaris),
    // not just the new ones.
    EXPECT_EQ(reply.body["imported"], 3);
    // Compared as a whole array, so the order of the rows and the full wording count. The offline
    // message comes from the unreachable addresses given in SetUp.
    EXPECT_EQ(reply.body["errors"],
              ordered_json({"Line 5: You seem to be offline: no catalogue could be reached",
                            "Line 6: neither a title nor an ISBN"}));
    EXPECT_THAT(memberTitles(), ElementsAre("Dune (owned)", "Ubik (owned)", "Solaris (owned)"));
    // Two books existed before and Solaris was created: 3. A row that missed its match would make
    // it more.
    EXPECT_EQ(core.call<protocol::CountBooks>(), 3) << "nothing created twice";
    EXPECT_TRUE(core.call<protocol::GetBookById>(duneId).owned) << "owned as the user said";
    // The file wrote "ubik": a row that finds a book leaves the stored title alone.
    EXPECT_EQ(core.call<protocol::GetBookById>(ubikId).title, "Ubik");
    // Owned books are on the shelf: one copy each, none added where there was one.
    for (const auto& b : core.call<protocol::GetCollectionBooks>(collectionId))
        EXPECT_EQ(copiesOf(b.bookId), 1u) << b.title;

    // Imported again as wanted: the members stay, a new book arrives as a wanted one, and books
    // already owned stay owned.
    const auto again = upload("/api/collections/" + collectionId + "/books?owned=false", "more.txt",
                              "Dune\nRendezvous with Rama - Arthur C. Clarke\n");
    ASSERT_EQ(again.status, 200) << again.body.dump();
    // Dune is already a member and still counts as imported, next to the new book; joining again
    // is no error.
    EXPECT_EQ(again.body["imported"], 2);
    EXPECT_TRUE(again.body["errors"].empty());
    // Dune keeps its first place and its owned flag although this upload says owned=false; the
    // flag applies to the book created here.
    EXPECT_THAT(memberTitles(), ElementsAre("Dune (owned)", "Ubik (owned)", "Solaris (owned)",
                                            "Rendezvous with Rama (wanted)"));
    const auto rama = core.call<protocol::GetAllBooks>(
        protocol::Unset{}, std::string("Rendezvous with Rama"), std::nullopt);
    // Exactly one hit is needed before rama[0] is read, and it also shows that the book was
    // created once.
    ASSERT_EQ(rama.size(), 1u);
    EXPECT_EQ(rama[0].author, "Arthur C. Clarke");
    EXPECT_EQ(rama[0].readingStatus, "wanting");
    EXPECT_EQ(copiesOf(*rama[0].id), 0u) << "a wanted book has no copy";
}

TEST_F(CollectionImport, AnOwnedBookJoinsEvenWhenItsCopyCannotBeMade)
{
    // No first-run set-up: there is no library to hold a copy.
    const auto reply =
        upload("/api/collections/" + collectionId + "/books?owned=true", "list.txt", "Dune\n");
    // Trouble with single rows is told in the body, so the status stays 200.
    ASSERT_EQ(reply.status, 200) << reply.body.dump();
    // The same row is counted as imported and also listed under errors: the failed copy undoes
    // neither the book nor its membership.
    EXPECT_EQ(reply.body["imported"], 1);
    ASSERT_EQ(reply.body["errors"].size(), 1u);
    // "FOREIGN KEY" is the start of SQLite's own message, passed on behind the row's place.
    EXPECT_THAT(reply.body["errors"][0].get<std::string>(),
                HasSubstr("Line 1: added without a copy: FOREIGN KEY"));
    EXPECT_THAT(memberTitles(), ElementsAre("Dune (owned)"));
}

TEST_F(CollectionImport, RefusesWhatItCannotRead)
{
    const std::string path = "/api/collections/" + collectionId + "/books";
    EXPECT_EQ(upload("/api/collections/nope/books", "a.txt", "Dune\n").status, 404);
    EXPECT_EQ(post(path, "{}").status, 400) << "no file field";
    // A value that is neither true nor false is refused rather than read as one of them.
    EXPECT_EQ(upload(path + "?owned=maybe", "a.txt", "Dune\n").status, 400);
    const auto broken = upload(path, "a.json", "[{");
    EXPECT_EQ(broken.status, 400);
    // Falls back to an empty text when the reply has no "error" key, so the match fails with a
    // readable message.
    EXPECT_THAT(broken.body.value("error", ""), HasSubstr("not valid JSON"));
    EXPECT_EQ(upload(path, "a.csv", "").status, 400);
    // Two of the refused uploads carried a readable "Dune", so zero books shows that a refused
    // request leaves nothing behind.
    EXPECT_EQ(core.call<protocol::CountBooks>(), 0);
    EXPECT_TRUE(memberTitles().empty());
}
