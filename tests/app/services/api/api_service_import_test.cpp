// Book list import in both modes against the real core: bridge mode reads the file itself and
// creates through the bridge, HTTP mode uploads it to the core's POST /api/import/file.

#include "app/services/api/api_core_fixture.h"

#include "fixtures/book_lists/xlsx_writer.h"

#include <QFile>

using namespace vellumora;
using namespace vellumora::testing;
using nlohmann::ordered_json;

namespace {

// Each test imports through api, then asks the core's server for books and shelves, so both modes
// are judged by what was stored as well as by the reply.
class ApiImportTest : public ApiCoreTest
{
protected:
    // The file is opened without the Text flag, so CRLF line ends and NUL bytes reach the importer
    // unchanged. The local QFile closes on return, which flushes the bytes before the caller
    // imports the path.
    QString writeFile(const QString& name, const std::string& bytes)
    {
        const QString file = path(name);
        QFile out(file);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes.data(), static_cast<qint64>(bytes.size()));
        return file;
    }

    // The reply in both modes: HTTP mode raises a request error for a failure status.
    ApiResponse import(const QString& file)
    {
        try {
            return awaitTask(api->importBooks(file));
        } catch (const ApiRequestError& e) {
            // An exception is accepted in HTTP mode only. It is turned back into an ApiResponse so
            // that the tests can check status and error text the same way in both modes.
            EXPECT_FALSE(bridgeMode()) << "bridge mode never raises";
            EXPECT_TRUE(e.response().has_value());
            return ApiResponse::fromHttp(*e.response());
        }
    }

    // The catalogue's books by title.
    std::map<std::string, ordered_json> booksByTitle()
    {
        // Titles are the keys, so books sharing a title collapse into one entry and the size
        // checks count distinct titles.
        std::map<std::string, ordered_json> out;
        const HttpResponse books = awaitTask(server.get("/api/books"));
        for (const auto& book : books.data["books"])
            out[book["title"].get<std::string>()] = book;
        return out;
    }

    // Names come in the server's order, so a caller that compares the whole list sorts it first.
    std::vector<std::string> shelfNames()
    {
        std::vector<std::string> out;
        for (const auto& tag : awaitTask(server.get("/api/books/tags")).data)
            out.push_back(tag["name"].get<std::string>());
        return out;
    }
};

INSTANTIATE_TEST_SUITE_P(BothModes, ApiImportTest, ::testing::Values(false, true),
                         [](const auto& mode) { return mode.param ? "Bridge" : "Http"; });

TEST_P(ApiImportTest, CsvWithFrenchHeadersQuotingAndABrokenRow)
{
    // Errors number the data rows from 1 after the header and pass over blank lines: Le Horla is
    // 1, the row with a blank title 2, L'Étranger 3 and the unclosed Nadja 4. The semicolon in the
    // first header does not become the separator.
    const QString file = writeFile(
        "livres.csv", "Titre;x,Auteur,ISBN,ISBN13,Éditeur,Année,Year Published\r\n"
                      "Le Horla,\"Maupassant, Guy "
                      "de\",2070360024,\"=\"\"9782070360024\"\"\",Ollendorff,1886,1887\r\n"
                      "\r\n"
                      "   ,Personne,,,,,\r\n"
                      "\"L'Étranger\",Camus,,,Gallimard,abc,1942\r\n"
                      "\"Nadja,Breton\r\n"
                      "Solo\r\n");
    const ApiResponse reply = import(file);
    ASSERT_TRUE(reply.hasStatus(200)) << reply.data.dump();
    // Le Horla, L'Étranger and Solo are imported, so the open quote before Nadja does not swallow
    // the line after it. The row with a blank title counts neither as imported nor as failed.
    EXPECT_EQ(reply.data["imported"], 3);
    EXPECT_EQ(reply.data["failed"], 1);
    EXPECT_EQ(reply.data["message"], "Import successful");
    ASSERT_EQ(reply.data["errors"].size(), 1u);
    EXPECT_EQ(reply.data["errors"][0], "line 4: a double quote is not closed");

    auto books = booksByTitle();
    ASSERT_EQ(books.size(), 3u);
    const auto& horla = books["Le Horla"];
    EXPECT_EQ(horla["author"], "Maupassant, Guy de");
    EXPECT_EQ(horla["isbn"], "9782070360024") << "the ISBN13 column, unwrapped";
    EXPECT_EQ(horla["publisher"], "Ollendorff");
    EXPECT_EQ(horla["publication_year"], 1887) << "Year Published wins over Année";
    EXPECT_EQ(horla["owned"], true);
    EXPECT_EQ(horla["private"], false);
    // This row has "abc" under Année, and the year comes from the other column.
    EXPECT_EQ(books["L'Étranger"]["publication_year"], 1942);
    EXPECT_EQ(books["Solo"]["author"], nullptr);
}

TEST_P(ApiImportTest, XlsxCreatesMissingShelvesOnceThenTheBooks)
{
    // This shelf exists before the import, so "histoire" in the last row must match it regardless
    // of case and not create a second one.
    awaitTask(server.post("/api/tags", ordered_json{{"name", "Histoire"}}));
    using S = std::string;
    // The cells mix types on purpose: an ISBN stored as a number, one with hyphens, real booleans,
    // and the words "non" and "oui". The upper-case extension must still select the XLSX reader.
    const QString file =
        writeFile("Books.XLSX",
                  fixtures::rowsXlsx({
                      {S("book_title"), S("ISBN"), S("wish"), S("own"), S("read"), S("shelves")},
                      {S("Dune"), 9780441013593.0, true, true, false, S("Fantasy")},
                      {S("Kindred"), S("978-0-8070-8369-7"), false, false, true, S("fantasy")},
                      {S(""), S("123"), false, false, false, S("Poésie")},
                      {S("Le Horla"), S(""), S("non"), S("oui"), S(""), S("histoire")},
                  }));
    const ApiResponse reply = import(file);
    ASSERT_TRUE(reply.hasStatus(200)) << reply.data.dump();
    EXPECT_EQ(reply.data["imported"], 3);
    EXPECT_EQ(reply.data["skipped"], 1);
    // Fantasy and Poésie are new, while "fantasy" and "histoire" match shelves that exist by then.
    // Poésie is created although its only row has no title and is skipped.
    EXPECT_EQ(reply.data["shelves_created"], 2);
    EXPECT_EQ(reply.data["message"], "XLSX import successful (2 shelves created)");

    auto names = shelfNames();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Fantasy", "Histoire", "Poésie"}));

    auto books = booksByTitle();
    ASSERT_EQ(books.size(), 3u);
    // The wish flag decides the reading status but does not cancel ownership: Dune is both wanted
    // and owned.
    EXPECT_EQ(books["Dune"]["reading_status"], "wanting");
    EXPECT_EQ(books["Dune"]["owned"], true);
    EXPECT_EQ(books["Dune"]["isbn"], "9780441013593");
    EXPECT_EQ(books["Dune"]["subjects"], ordered_json::array({"Fantasy"}));
    EXPECT_EQ(books["Kindred"]["reading_status"], "read");
    EXPECT_EQ(books["Kindred"]["owned"], true) << "not wished, so owned";
    EXPECT_EQ(books["Kindred"]["isbn"], "9780807083697");
    // A book keeps the spelling of its own row, even though the shelf was created as "Fantasy".
    EXPECT_EQ(books["Kindred"]["subjects"], ordered_json::array({"fantasy"}));
    EXPECT_EQ(books["Le Horla"]["reading_status"], "to_read");
    EXPECT_EQ(books["Le Horla"]["isbn"], nullptr);
}

TEST_P(ApiImportTest, FilesThatCannotBeImportedCreateNothing)
{
    // A genuine zip archive whose workbook lists no sheets, so it gets past the archive check and
    // fails on the missing sheets instead.
    fixtures::ZipWriter noSheets;
    noSheets.add("xl/workbook.xml", "<workbook><sheets/></workbook>");
    // Status 422 marks content that is not of the kind its extension announces; 400 marks content
    // that can be read but has no rows or no title column.
    const struct
    {
        const char* name;
        // A std::string carries its length, so the two NUL bytes that end the photo.csv sample are
        // kept; a plain C string would stop at the first.
        std::string bytes;
        int status;
        std::string error;
    } cases[] = {
        {"empty.csv", " \r\n\n", 400, "Empty file"},
        {"names.txt", "Name,Writer\nDune,Herbert\n", 400,
         "Title column not found. Make sure CSV has a \"Title\" header."},
        {"photo.csv", std::string("\x89PNG\r\n\x1a\n\0\0", 10), 422,
         "Import failed: The file is not a CSV or text file (it is not UTF-8 text)"},
        {"list.xlsx", "Title\nDune\n", 422,
         "XLSX import failed: The file is not an XLSX workbook (not a zip archive)"},
        {"none.xlsx", noSheets.finish(), 400, "Empty XLSX file or no sheets found"},
        {"untitled.xlsx", fixtures::rowsXlsx({{std::string("isbn")}, {std::string("1")}}), 400,
         "Title column not found. Expected \"book_title\" or \"Title\" column."},
    };
    for (const auto& c : cases) {
        const ApiResponse reply = import(writeFile(c.name, c.bytes));
        EXPECT_TRUE(reply.hasStatus(c.status)) << c.name;
        EXPECT_EQ(reply.data["error"], c.error) << c.name;
    }

    // A file over the limit is refused before it is read (the file is sparse: nothing is written).
    const QString big = path("big.csv");
    QFile file(big);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // 51 MiB is just past the limit named in the error below.
    ASSERT_TRUE(file.resize(51 * 1024 * 1024));
    file.close();
    const ApiResponse reply = import(big);
    EXPECT_TRUE(reply.hasStatus(413));
    EXPECT_EQ(reply.data["error"], "Import failed: The file is too large to import (over 50 MB)");

    // Checked once after all the refused files, so a book or shelf left by any of them would show
    // here.
    EXPECT_TRUE(booksByTitle().empty());
    EXPECT_TRUE(shelfNames().empty());
}

} // namespace

namespace {

// A facade that records the bridge calls of an import and fails the book titled "Boom".
class RecordingFfi : public FakeFfiService
{
public:
    QCoro::Task<QList<Tag>> getTags() override
    {
        // Calls are recorded on entry, before a possible throw, so failed attempts appear in the
        // list too.
        calls.push_back("getTags");
        // The one existing shelf, which lets a row naming "histoire" go without a createTag call.
        co_return QList<Tag>{Tag(Tag::Fields{.id = 1, .name = QStringLiteral("Histoire")})};
    }
    QCoro::Task<Tag> createTag(QString name, std::optional<std::int64_t>) override
    {
        calls.push_back("createTag " + name.toStdString());
        if (name == QStringLiteral("Broken"))
            throw std::runtime_error("disk full");
        co_return Tag(Tag::Fields{.id = 2, .name = name});
    }
    QCoro::Task<protocol::CoreBook> createBook(protocol::CoreBook book) override
    {
        // Subjects are recorded as the JSON text the bridge receives, or "-" when the book has
        // none.
        calls.push_back("createBook " + book.title + " " + book.subjects.value_or("-"));
        if (book.title == "Boom")
            throw std::runtime_error("constraint failed");
        co_return book;
    }

    // Shelf and book calls share one list, so their order relative to each other can be checked.
    std::vector<std::string> calls;
};

// With the port closed and the server marked unhealthy, an import can succeed only through the
// recording facade.
class BridgeImportWithoutServerTest : public ApiServiceTest
{
protected:
    void SetUp() override
    {
        ApiServiceTest::SetUp();
        auto fake = std::make_unique<RecordingFfi>();
        // The raw pointer is taken before the move, which leaves fake empty. The facade's new
        // owner keeps the object alive while the tests read its calls.
        recording = fake.get();
        FfiService::replaceInstanceForTests(std::move(fake));
        ffi = recording;
        ApiService::setHttpPort(closedPort());
        ApiService::markServerUnhealthy();
    }

    QString writeFile(const QString& name, const std::string& bytes)
    {
        QFile out(path(name));
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes.data(), static_cast<qint64>(bytes.size()));
        return out.fileName();
    }

    // Built before SetUp runs, so the service has to pick up the facade and port that are set
    // afterwards.
    ApiService api{AuthService(), QString::fromLatin1(ApiService::kFfiBaseUrl), true};
    RecordingFfi* recording = nullptr;
};

TEST_F(BridgeImportWithoutServerTest, ShelvesFirstThenEachBookInFileOrder)
{
    using S = std::string;
    const LogCapture logs;
    const ApiResponse reply = awaitTask(
        api.importBooks(writeFile("list.xlsx", fixtures::rowsXlsx({{S("Title"), S("Shelves")},
                                                                   {S("Dune"), S("Fantasy")},
                                                                   {S("Boom"), S("histoire")},
                                                                   {S("Kindred"), S("Broken")},
                                                                   {S("Nadja"), S("fantasy")}}))));
    // Shelves are listed once and created before the first book. "histoire" and the second
    // "fantasy" cause no call, and Kindred is still created although its shelf failed.
    EXPECT_EQ(recording->calls,
              (std::vector<std::string>{
                  "getTags", "createTag Fantasy", "createTag Broken",
                  "createBook Dune [\"Fantasy\"]", "createBook Boom [\"histoire\"]",
                  "createBook Kindred [\"Broken\"]", "createBook Nadja [\"fantasy\"]"}));
    ASSERT_TRUE(reply.hasStatus(200));
    EXPECT_EQ(reply.data["imported"], 3);
    EXPECT_EQ(reply.data["skipped"], 1);
    EXPECT_EQ(reply.data["shelves_created"], 1);
    EXPECT_EQ(reply.data["message"], "XLSX import successful (1 shelves created)");
    // Shelf errors come before row errors. Boom is row 2 because rows count from 1 after the
    // header.
    EXPECT_EQ(reply.data["errors"],
              ordered_json::array({"shelf \"Broken\": disk full", "row 2: constraint failed"}));
    EXPECT_EQ(logs.count("Created shelf: Fantasy"), 1);
    EXPECT_EQ(logs.count("Error creating shelf \"Broken\": disk full"), 1);
    EXPECT_EQ(logs.count("Error importing row 2: constraint failed"), 1);
}

TEST_F(BridgeImportWithoutServerTest, CsvRowsThatFailAreCountedAndTheOthersStay)
{
    const LogCapture logs;
    const ApiResponse reply = awaitTask(api.importBooks(
        writeFile("list.csv", "title,author\nDune,Herbert\nBoom,x\n\"Open,y\nNadja,Breton\n")));
    ASSERT_TRUE(reply.hasStatus(200));
    EXPECT_EQ(reply.data["imported"], 2);
    EXPECT_EQ(reply.data["failed"], 2);
    EXPECT_EQ(reply.data["errors"], ordered_json::array({"line 3: a double quote is not closed",
                                                         "line 2: constraint failed"}));
    EXPECT_EQ(logs.count("Error importing book at line 2: constraint failed"), 1);
    // Dune, Boom and Nadja reach createBook; the row with the open quote never does, and getTags
    // is not called.
    EXPECT_EQ(recording->calls.size(), 3u) << "no shelves for a CSV list";
}

} // namespace
