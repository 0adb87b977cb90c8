// GET /api/export and POST /api/import: the whole catalogue as one document, and back; POST
// /api/import/append: another library's books and contacts beside this one's.

#include "http/local_api_fixture.h"

#include "core/core_context.h"
#include "core/http/local_server.h"
#include "core/transfer/catalogue_export.h"
#include "core/transfer/catalogue_import.h"
#include "core/transfer/catalogue_tables.h"
#include "protocol/calls/book_calls.h"
#include "protocol/calls/note_calls.h"
#include "support/core_fixture.h"

#include <SQLiteCpp/Statement.h>
#include <gmock/gmock.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <set>

#include <sys/stat.h>

using namespace vellumora;
using namespace vellumora::core;
using vellumora::testing::ApiReply;
using Json = nlohmann::ordered_json;

namespace {

// Checks that a catalogue survives the trip out to a JSON document and back, over HTTP and through
// core.call with a file path. The tests typically fill the database with fillCatalogue, keep the
// text from exported and a snapshot, change the library or the document, then import or append and
// compare. Success is judged by equal snapshots or by rows read from the database, and a refused
// import must leave the snapshot as it was. Tests that edit the document by position rely on the
// rows fillCatalogue puts in.
class CatalogueTransfer : public vellumora::testing::LocalApiFixture
{
protected:
    // A small catalogue that touches every catalogue table this database has, with the values
    // that go wrong in JSON: quotes, control characters, non-Latin text, reals, nulls, blobs.
    void fillCatalogue()
    {
        // The space after \x07 matters, because a hex escape takes in every hex digit that follows
        // it. Jeunesse is on this book alone, so tests that filter by it expect one book, or two
        // after an append.
        auto tricky = bookNamed("Quote \" back\\slash \n tab\t bell\x07 — 東京 📚",
                                R"(["Science-fiction > Classiques", "Jeunesse"])");
        tricky.price = 19.99;
        tricky.author = "Ursula K. Le Guin";
        tricky.publicationYear = 1969;
        tricky.digitalFormats = std::vector<std::string>{"epub", "pdf"};
        const auto first = core.call<protocol::CreateBook>(tricky);
        const auto second = createBook("Dune", R"(["Science-fiction"])");
        const auto a = std::to_string(*first.id);
        const auto b = std::to_string(*second.id);
        core.call<protocol::CreateBookNote>(*first.id, std::string("Relire le chapitre 3"),
                                            std::optional<std::int32_t>{42});
        // A shelf whose parent has the higher id: rows may refer forward.
        exec("INSERT INTO tags (id, name, name_key, parent_id, created_at, updated_at) VALUES "
             "(7, 'Science-fiction', 'science-fiction', NULL, 't', 't'), "
             "(3, 'Classiques', 'classiques', 7, 't', 't')");
        // Copy ids are fixed because later rows name them: the loan takes copy 2, already marked
        // loaned, and the sale takes copy 3, still available.
        exec("INSERT INTO copies (id, book_id, library_id, status, price, notes, created_at, "
             "updated_at) VALUES (1, " +
             a + ", 1, 'available', 4.5, 'Poche', 't', 't'), (2, " + b +
             ", 1, 'loaned', NULL, NULL, 't', 't'), (3, " + b +
             ", 1, 'available', NULL, NULL, 't', 't')");
        // Tables that a database may lack are filled only when present, so the same tests run on
        // either schema. The collection's key is a text, unlike the integer keys above, and its
        // membership row comes second because it refers to that key.
        if (hasTable("collections"))
            exec("INSERT INTO collections (id, name, description, source, created_at, updated_at) "
                 "VALUES ('0b7c-uuid', 'Hugo', NULL, 'manual', 't', 't');"
                 "INSERT INTO collection_books (collection_id, book_id, added_at) VALUES "
                 "('0b7c-uuid', " +
                 a + ", 't')");
        if (hasTable("contacts")) {
            exec("INSERT INTO contacts (id, name, email, latitude, created_at, updated_at) VALUES "
                 "(5, 'Zoé', 'zoe@example.org', 45.5, 't', 't')");
            exec("INSERT INTO loans (copy_id, contact_id, library_id, loan_date, due_date, status, "
                 "created_at, updated_at) VALUES (2, 5, 1, '2024-05-01', '2024-05-22', 'active', "
                 "'t', 't')");
        }
        // The sale goes through the endpoint rather than SQL, so the core writes whatever belongs
        // to it. It comes last because it needs copy 3 and, where contacts exist, contact 5.
        const auto sale =
            post("/api/sales", Json{{"copy_id", 3},
                                    {"sale_price", 7.25},
                                    {"contact_id", hasTable("contacts") ? Json(5) : Json(nullptr)},
                                    {"notes", "Marché"}});
        ASSERT_EQ(sale.status, 201) << sale.raw;
    }

    // Returns the raw text, not a re-dumped parse, so the tests import the very document the
    // server sent. The checks are EXPECTs because ASSERT cannot be used in a function that returns
    // a value.
    std::string exported()
    {
        const auto reply = get("/api/export");
        EXPECT_EQ(reply.status, 200);
        EXPECT_FALSE(reply.body.is_discarded()) << "the export is not valid JSON";
        return reply.raw;
    }
};

} // namespace

TEST_F(CatalogueTransfer, ExportResetImportGivesBackTheSameCatalogue)
{
    fillCatalogue();
    const auto before = snapshot(true);
    const auto document = exported();
    const auto json = Json::parse(document);
    EXPECT_EQ(json["format"], "vellumora-catalogue");
    for (const char* table : {"books", "book_notes", "tags", "copies", "sales"})
        EXPECT_FALSE(json["tables"][table]["rows"].empty()) << table;

    // Emptying the library first gives the final comparison its weight: the rows found afterwards
    // can only have come from the document.
    const auto reset = post("/api/reset", Json::object());
    ASSERT_EQ(reset.status, 200) << reset.raw;
    EXPECT_EQ(reset.body["success"], true);
    EXPECT_EQ(get("/api/books").body["books"].size(), 0u);
    EXPECT_EQ(get("/api/statistics/sales").body["sales_count"], 0);

    const auto imported = send("POST", "/api/import", document);
    ASSERT_EQ(imported.status, 200) << imported.raw;
    EXPECT_EQ(imported.body["imported"]["books"], 2);
    EXPECT_EQ(snapshot(true), before);
    // Exporting again gives the same tables.
    EXPECT_EQ(Json::parse(exported())["tables"], json["tables"]);
    // The shelf index was rebuilt: the shelf filter finds the books again.
    EXPECT_EQ(get("/api/books?tag=Jeunesse").body["books"].size(), 1u);
}

TEST_F(CatalogueTransfer, TheBridgeImportReadsTheDocumentFromTheFileTheUserChose)
{
    fillCatalogue();
    const auto before = snapshot(true);
    const auto document = exported();
    vellumora::testing::TempDir files;
    // The stream is a temporary, so it is flushed and closed at the end of its statement and the
    // file is complete before its path is handed on.
    const auto write = [&](const std::string& name, const std::string& text) {
        std::ofstream(files.path() / name, std::ios::binary) << text;
        return (files.path() / name).string();
    };
    const auto chosen = write("catalogue.json", document);

    // This book is not in the document, so the snapshot can match the earlier one only if the
    // import removed it.
    createBook("Ajouté après l'export");
    const auto viaFile = core.call<protocol::ImportCatalogueFile>(chosen);
    EXPECT_EQ(viaFile.status, 200);
    EXPECT_EQ(snapshot(true), before);
    // The same answer as the local API's for the document as its body.
    const auto viaBody = send("POST", "/api/import", document);
    EXPECT_EQ(Json::parse(viaFile.body), viaBody.body);

    // Anything but a readable regular file by its full path is refused before the library is
    // touched; so is a file whose document the import refuses.
    createBook("Ajouté après l'import");
    // Taken with a book the document lacks, so an import that wrongly went through would show as a
    // difference.
    const auto kept = snapshot();
    const auto pipe = files.path() / "pipe";
    // Nothing writes to this pipe. An ordinary open for reading would wait for a writer and hang
    // the test, so the import has to find out what kind of file it is first.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // The first path is a bare name although a file of that name lies in the temporary folder.
    // Cutting the document at half its length loses the closing brace of the outer object.
    const std::pair<std::string, std::string> refused[] = {
        {"catalogue.json", "The catalogue file must be given by its full path"},
        {"", "The catalogue file must be given by its full path"},
        {files.path().string(), "The catalogue file is not a regular file"},
        {pipe.string(), "The catalogue file is not a regular file"},
        {(files.path() / "gone.json").string(),
         "The catalogue file cannot be read: No such file or directory"},
        {write("broken.json", document.substr(0, document.size() / 2)),
         "The document is not valid JSON"},
        {write("other.json", R"({"format": "other"})"),
         "The document is not a catalogue export: \"format\" must be \"vellumora-catalogue\""},
    };
    for (const auto& [path, error] : refused) {
        SCOPED_TRACE(path);
        const auto reply = core.call<protocol::ImportCatalogueFile>(path);
        EXPECT_EQ(reply.status, 400);
        EXPECT_EQ(Json::parse(reply.body), (Json{{"error", error}}));
    }
    EXPECT_EQ(snapshot(), kept);
}

// The restore by path takes no larger document than an upload: a file over the cap, or a link to
// one, is refused by its size before a byte of it is read (the files are sparse: reading them
// would take their whole size in memory).
TEST_F(CatalogueTransfer, TheBridgeImportRefusesFilesOverTheUploadCapBeforeReadingThem)
{
    using vellumora::core::transfer::CatalogueImport;
    // Ties the two limits together: raising one without the other fails here. The error text below
    // spells out 256 MiB and has to change with them.
    EXPECT_EQ(CatalogueImport::kMaxDocumentBytes,
              vellumora::core::http::LocalServerSettings{}.maxBodyBytes);
    fillCatalogue();
    const auto kept = snapshot();
    vellumora::testing::TempDir files;
    // Writes one byte, then extends the file to the wanted size; the added part reads as zeros.
    // The temporary stream is closed, and its byte written, before resize_file runs.
    const auto sparse = [&](const std::string& name, std::uint64_t size) {
        const auto file = files.path() / name;
        std::ofstream(file) << "{";
        std::filesystem::resize_file(file, size);
        return file;
    };
    // 3 << 30 is 3,221,225,472 bytes, past the 2,147,483,647 of a signed 32-bit integer, so a size
    // held in one could come out negative and slip under the cap. The ull suffix keeps the shift
    // itself in 64 bits.
    const auto huge = sparse("huge.json", 3ull << 30);
    const auto link = files.path() / "link.json";
    // The link's own size is only the length of its target path, so the check has to look at the
    // file behind it.
    std::filesystem::create_symlink(huge, link);
    // The last file is one byte over the cap, so a check that is off by one, or rounds to whole
    // MiB, fails.
    for (const auto& file :
         {huge, link, sparse("one-byte-over.json", CatalogueImport::kMaxDocumentBytes + 1)}) {
        SCOPED_TRACE(file.string());
        const auto reply = core.call<protocol::ImportCatalogueFile>(file.string());
        EXPECT_EQ(reply.status, 413);
        EXPECT_EQ(Json::parse(reply.body),
                  (Json{{"error", "The catalogue file is larger than 256 MiB"}}));
    }
    EXPECT_EQ(snapshot(), kept);
}

TEST_F(CatalogueTransfer, ImportReplacesRatherThanMerges)
{
    fillCatalogue();
    const auto document = exported();
    createBook("Ajouté après l'export");
    ASSERT_EQ(send("POST", "/api/import", document).status, 200);
    // The reply is kept: a loop over a member of a temporary would read freed memory.
    const auto books = get("/api/books").body["books"];
    EXPECT_EQ(books.size(), 2u);
    for (const auto& book : books)
        EXPECT_NE(book["title"], "Ajouté après l'export");
}

TEST_F(CatalogueTransfer, ImportLogsWhatItReplacesAndLeavesNothingPointingAtTheOldRows)
{
    fillCatalogue();
    const auto document = exported();
    const auto late = createBook("Ajouté après l'export");
    // Linked only now, after the books were created, so the outbox holds nothing from before the
    // import and its whole count can be compared.
    exec("INSERT INTO linked_devices (name, ed25519_public, x25519_public, paired_at) "
         "VALUES ('Tablette', X'01', X'02', 't')");
    exec("INSERT INTO cover_lookups (book_id, attempted_at) SELECT id, 't' FROM books");
    // Returns the first column of each row as text, numbers included. at(0) on the result throws
    // when no row came back.
    const auto query = [](const std::string& sql) {
        return CoreContext::instance().database()->read([&](SQLite::Database& db) {
            std::vector<std::string> lines;
            SQLite::Statement rows(db, sql);
            while (rows.executeStep())
                lines.push_back(rows.getColumn(0).getString());
            return lines;
        });
    };
    // Covers tables, indexes and triggers. SQLite keeps a null sql for the indexes it makes
    // itself, and joining a null would turn the whole line null, hence the ifnull.
    const std::string schemaRows =
        "SELECT type || ' ' || name || ': ' || ifnull(sql, '') FROM sqlite_schema ORDER BY name";
    const auto schema = query(schemaRows);
    // The highest log id marks where the import begins; ifnull gives 0 for an empty log.
    const auto lastLog = query("SELECT ifnull(max(id), 0) FROM operation_log").at(0);
    const auto booksBefore = query("SELECT id FROM books ORDER BY id");
    // How the writer wipes deleted content is its own: an import leaves it as it found it.
    const auto wiping = [] {
        // secure_delete is a setting of the connection, so it is asked for inside write, on the
        // connection that writes.
        return CoreContext::instance().database()->write(
            [](SQLite::Database& db) { return db.execAndGet("PRAGMA secure_delete").getInt(); });
    };
    const int wipingBefore = wiping();

    ASSERT_EQ(send("POST", "/api/import", document).status, 200);
    EXPECT_EQ(wiping(), wipingBefore);
    // The old books logged as deleted and the document's as added, each passed on to the linked
    // device, as the tables' own triggers log them.
    const auto logged = [&](const std::string& operation) {
        return query("SELECT entity_id FROM operation_log WHERE entity_type = 'book' AND "
                     "operation = '" +
                     operation + "' AND id > " + lastLog + " ORDER BY entity_id");
    };
    // Three deletes, the late book among them, against two inserts for the document's books. A
    // book that is in both is logged twice.
    EXPECT_EQ(logged("DELETE"), booksBefore);
    EXPECT_EQ(logged("INSERT"), query("SELECT id FROM books ORDER BY id"));
    EXPECT_EQ(query("SELECT count(*) FROM device_sync_outbox").at(0),
              query("SELECT count(*) FROM operation_log WHERE id > " + lastLog).at(0));
    EXPECT_EQ(
        query("SELECT count(*) FROM catalog_journal WHERE book_id = " + std::to_string(*late.id))
            .at(0),
        "2")
        << "added, then deleted";
    // The cover look-ups went with the books they were for, as a delete of those books does.
    EXPECT_THAT(query("SELECT book_id FROM cover_lookups"), ::testing::IsEmpty());
    // The triggers are back as they were, also after a document that is refused half-way.
    EXPECT_EQ(query(schemaRows), schema);
    // Column 1 of a copy is its book id, and 999999 matches no book. A refused import must leave
    // the schema and the wiping setting just as a successful one does.
    auto faulty = Json::parse(document);
    faulty["tables"]["copies"]["rows"][0][1] = 999999;
    ASSERT_EQ(send("POST", "/api/import", faulty.dump()).status, 400);
    EXPECT_EQ(query(schemaRows), schema);
    EXPECT_EQ(wiping(), wipingBefore);
    // And the library's writes check references again: a deleted book takes its notes along.
    const auto noted = query("SELECT book_id FROM book_notes").at(0);
    exec("DELETE FROM books WHERE id = " + noted);
    EXPECT_THAT(query("SELECT id FROM book_notes WHERE book_id = " + noted), ::testing::IsEmpty());
}

// Two ways to the shelf index must agree: the one the import filled and the one rebuildDerived
// makes from the stored books.
TEST_F(CatalogueTransfer, ImportIndexesTheShelvesOfTheBooksAsTheyAreStored)
{
    fillCatalogue();
    // this-> is needed because the local variable's name is already in scope in its own
    // initializer and hides the member.
    const auto exported = Json::parse(this->exported());
    const auto& columns = exported["tables"]["books"]["columns"];
    // std::find gives end for an absent name, so the result is then the number of columns, which
    // the ASSERT below catches for the shelf list.
    const auto column = [&](const char* name) {
        return static_cast<std::size_t>(std::find(columns.begin(), columns.end(), name) -
                                        columns.begin());
    };
    const std::size_t id = column("id");
    const std::size_t shelves = column("subjects");
    ASSERT_LT(shelves, columns.size());
    const auto indexed = [] {
        return CoreContext::instance().database()->read([](SQLite::Database& db) {
            std::vector<std::string> rows;
            SQLite::Statement query(db, "SELECT book_id || ' ' || subject_key FROM book_subjects "
                                        "ORDER BY book_id, subject_key");
            while (query.executeStep())
                rows.push_back(query.getColumn(0).getString());
            return rows;
        });
    };
    const auto rebuiltFromTheBooks = [&] {
        CoreContext::instance().database()->write(
            [](SQLite::Database& db) { transfer::CatalogueTables::rebuildDerived(db); });
        return indexed();
    };
    // Lists whose shelves fold alike or repeat, lists that are none, and ids or lists the table
    // stores otherwise than the document gives them.
    const std::vector<std::pair<const char*, std::function<void(Json&)>>> cases = {
        {"lists",
         [&](Json& rows) {
             rows[0][shelves] = R"(["Été", "ÉTÉ", "Jeunesse", "jeunesse"])";
             rows[1][shelves] = "not a list";
         }},
        {"empty and none",
         [&](Json& rows) {
             rows[0][shelves] = "[]";
             rows[1][shelves] = nullptr;
         }},
        {"ids as texts",
         [&](Json& rows) {
             for (auto& row : rows)
                 row[id] = std::to_string(row[id].get<std::int64_t>());
         }},
        {"a list as a number", [&](Json& rows) { rows[1][shelves] = 12; }},
    };
    for (const auto& [what, change] : cases) {
        SCOPED_TRACE(what);
        Json document = exported;
        change(document["tables"]["books"]["rows"]);
        const auto reply = send("POST", "/api/import", document.dump());
        ASSERT_EQ(reply.status, 200) << reply.raw;
        // Has to be read before rebuiltFromTheBooks runs, or the rebuilt index would be compared
        // with itself.
        const auto after = indexed();
        EXPECT_EQ(after, rebuiltFromTheBooks());
        // The name is a C string, so it is wrapped to compare its text rather than its address.
        // The extra check guards against both indexes being equally empty. The space before été is
        // the separator, so the whole key has to match.
        if (std::string(what) == "lists") {
            EXPECT_THAT(after, ::testing::Contains(::testing::EndsWith(" été")));
        }
    }
}

TEST_F(CatalogueTransfer, AppendAddsTheBooksAndContactsWithNewIdsAllOrNone)
{
    fillCatalogue();
    const auto document = exported();
    const auto bookCount = [&] { return get("/api/books").body["books"].size(); };
    const auto contactCount = [&] { return get("/api/contacts").body["contacts"].size(); };
    const auto contactsBefore = contactCount();

    const auto appended = send("POST", "/api/import/append", document);
    ASSERT_EQ(appended.status, 200) << appended.raw;
    EXPECT_EQ(appended.body["books"], 2);
    EXPECT_EQ(appended.body["contacts"], hasTable("contacts") ? 1 : 0);
    const auto books = get("/api/books").body["books"];
    ASSERT_EQ(books.size(), 4u) << "each book twice, under new ids";
    std::set<std::int64_t> ids;
    for (const auto& book : books)
        ids.insert(book["id"].get<std::int64_t>());
    EXPECT_EQ(ids.size(), 4u);
    EXPECT_EQ(get("/api/books?tag=Jeunesse").body["books"].size(), 2u)
        << "the shelf index covers the copies";
    EXPECT_EQ(contactCount(), contactsBefore * 2);
    // The list shows the copies after this library's own books.
    EXPECT_LT(books[1]["id"].get<std::int64_t>(), books[2]["id"].get<std::int64_t>());

    // A row the table refuses anywhere in the document: nothing of it is added.
    auto faulty = Json::parse(document);
    auto& rows = faulty["tables"]["books"]["rows"];
    // The title of the last book is nulled, so the row before it is good and would stay behind if
    // the append were not undone as a whole.
    rows[rows.size() - 1][1] = nullptr;
    const auto before = snapshot();
    const auto refused = send("POST", "/api/import/append", faulty.dump());
    EXPECT_EQ(refused.status, 400) << refused.raw;
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(send("POST", "/api/import/append", "{}").status, 400);
    EXPECT_EQ(bookCount(), 4u);
}

TEST_F(CatalogueTransfer, FaultyDocumentsChangeNothing)
{
    fillCatalogue();
    const auto good = Json::parse(exported());
    const auto with = [&](const std::function<void(Json&)>& change) {
        Json document = good;
        change(document);
        return document.dump();
    };
    // The return type has to be written out: without it the lambda would return a copy and the
    // changes would be lost.
    const auto bookRow = [](Json& d) -> Json& { return d["tables"]["books"]["rows"][0]; };
    struct Case
    {
        const char* what;
        std::string body;
        const char* error = nullptr; // the reason told, where it names the row
    };
    // Positions follow the exported column order: in books 0 is the id and 1 the title, in copies
    // 1 is the book id, in tags 3 is the parent. The errors count rows from 1, so the repeated id
    // in rows[1] is reported as row 2.
    const std::vector<Case> cases = {
        {"not JSON", "{\"format\": "},
        {"not an object", "[1, 2, 3]"},
        {"empty object", "{}"},
        {"another format", with([](Json& d) { d["format"] = "something-else"; })},
        {"a later version", with([](Json& d) { d["version"] = 99; })},
        {"tables not an object", with([](Json& d) { d["tables"] = Json::array(); })},
        {"unknown table", with([](Json& d) { d["tables"]["users"] = d["tables"]["books"]; })},
        {"unknown column", with([](Json& d) { d["tables"]["books"]["columns"][1] = "titel"; })},
        {"repeated column", with([](Json& d) { d["tables"]["books"]["columns"][1] = "id"; })},
        {"short row", with([&](Json& d) { bookRow(d).erase(bookRow(d).size() - 1); })},
        {"row not a list", with([&](Json& d) { bookRow(d) = Json::object(); })},
        {"list as a value", with([&](Json& d) { bookRow(d)[1] = Json::array(); })},
        {"missing required title", with([&](Json& d) { bookRow(d)[1] = nullptr; }),
         "Table \"books\", row 1: NOT NULL constraint failed: books.title"},
        {"repeated id", with([&](Json& d) { d["tables"]["books"]["rows"][1][0] = bookRow(d)[0]; }),
         "Table \"books\", row 2: UNIQUE constraint failed: books.id"},
        {"copy of a missing book", with([](Json& d) {
             auto& copies = d["tables"]["copies"];
             copies["rows"][0][1] = 999999;
         })},
        {"shelf under a missing shelf", with([](Json& d) {
             // Only the child shelf has a parent to spoil. As a child may stand before its parent
             // in the document, a missing parent can be known only once all the shelves are in.
             auto& tags = d["tables"]["tags"];
             for (auto& row : tags["rows"])
                 if (!row[3].is_null())
                     row[3] = 4242;
         })},
    };
    // Taken once before the loop, so a change left by one case also shows in the cases after it.
    const auto before = snapshot();
    for (const auto& c : cases) {
        const auto reply = send("POST", "/api/import", c.body);
        EXPECT_EQ(reply.status, 400) << c.what << ": " << reply.raw;
        EXPECT_TRUE(reply.body["error"].is_string()) << c.what;
        if (c.error) {
            EXPECT_EQ(reply.body["error"], c.error) << c.what;
        }
        EXPECT_EQ(snapshot(), before) << c.what;
    }
}

TEST_F(CatalogueTransfer, TextThatIsNotUtf8IsExportedAsValidJson)
{
    // CAST to TEXT keeps the blob's bytes without checking them. 0x80 is a continuation byte with
    // no lead, and 0xE9 opens a three-byte sequence that the following space breaks off. Each
    // becomes one U+FFFD, which is EF BF BD in UTF-8.
    exec("INSERT INTO books (title, shelf_position, created_at, updated_at) VALUES "
         "(CAST(X'4361666580e92068' AS TEXT), 1, 't', 't')");
    // The parse is a check in itself, as it throws on invalid UTF-8. fillCatalogue is not called,
    // so row 0 is the inserted book.
    const auto document = Json::parse(exported());
    // "Cafe", two stray bytes, " h".
    EXPECT_EQ(document["tables"]["books"]["rows"][0][1], "Cafe\xEF\xBF\xBD\xEF\xBF\xBD h");
}

// Large tables are read in ranges of their keys at once: the document is the one read in one go,
// whatever ranges come out empty (rows deleted, keys far apart).
TEST_F(CatalogueTransfer, ATableReadInRangesGivesTheSameDocument)
{
    fillCatalogue();
    for (int i = 0; i < 9; ++i)
        createBook("Book " + std::to_string(i));
    // Nine books join the two of fillCatalogue, four go and one comes in: 11 - 4 + 1 gives the 8
    // checked at the end. The four neighbours leave a gap of keys, and id 900 lies far from the
    // rest.
    exec("DELETE FROM books WHERE title IN ('Book 2', 'Book 3', 'Book 4', 'Book 5');"
         "INSERT INTO books (id, title, shelf_position, created_at, updated_at) VALUES "
         "(900, 'Far', 99, 't', 't')");
    auto& db = *CoreContext::instance().database();
    const auto whole = Json::parse(transfer::CatalogueExport::write(db, INT64_MAX));
    for (const std::int64_t split : {1, 3}) {
        const auto text = transfer::CatalogueExport::write(db, split);
        // With exceptions switched off, bad JSON comes back as discarded, so a stray comma between
        // ranges is reported with the split and the text.
        const auto ranged = Json::parse(text, nullptr, false);
        ASSERT_FALSE(ranged.is_discarded()) << "split at " << split << ": " << text;
        EXPECT_EQ(ranged["tables"], whole["tables"]) << "split at " << split;
    }
    EXPECT_EQ(whole["tables"]["books"]["rows"].size(), 8u);
}

TEST_F(CatalogueTransfer, ImportOfBookListFilesNeedsTheFileField)
{
    // An empty body carries no form field, so the error has to name the one that is needed.
    const auto reply = send("POST", "/api/import/file", "");
    EXPECT_EQ(reply.status, 400);
    EXPECT_EQ(reply.body["error"], "A book list file is required in the form field \"file\"");
}
