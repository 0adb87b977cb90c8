// CSV and text book lists: line splitting, header words in English and French, value rules and
// the files that cannot be imported.

#include "booklist/book_list_text.h"
#include "booklist/csv_book_list.h"

#include <gtest/gtest.h>

using namespace vellumora::booklist;

namespace {

using Fields = std::vector<std::string>;

// Commas inside quotes do not split, and a doubled quote inside quotes stands for one. Spaces are
// kept, as trimming is left to later steps, and an empty line still gives one empty field.
TEST(CsvLineTest, SplitsQuotedAndPlainFields)
{
    const struct
    {
        const char* line;
        Fields fields;
        // Set when the line ends inside quotes. The fields are still filled: a,"b,c gives "a" and
        // "b,c", the second comma being taken as quoted text.
        bool unbalanced;
    } cases[] = {
        {"a,\"b,c\",\"d\"\"e\",", {"a", "b,c", "d\"e", ""}, false},
        {"", {""}, false},
        {" x , y ", {" x ", " y "}, false},
        // A quote opens anywhere in a field, not only at its start.
        {"ab\"c,d\"e,f", {"abc,de", "f"}, false},
        {"\"=\"\"9780000000002\"\"\"", {"=\"9780000000002\""}, false},
        {"a,\"b,c", {"a", "b,c"}, true},
        {"a,b\"\r", {"a", "b\r"}, true},
    };
    for (const auto& c : cases) {
        const auto line = splitCsvLine(c.line);
        EXPECT_EQ(line.fields, c.fields) << c.line;
        EXPECT_EQ(line.unbalanced, c.unbalanced) << c.line;
    }
}

// Header words match whatever their case, outer spaces or French accents, so " TITRE " and
// "editeur" are both found.
TEST(CsvColumnsTest, RecognisesEnglishAndFrenchHeaders)
{
    using Index = std::optional<std::size_t>;
    const struct
    {
        Fields header;
        // Positions count from 0, and an empty one means that no column was recognised.
        Index title, author, isbn, publisher, year;
        // The ISBN column a row with an empty ISBN13 cell falls back on.
        Index otherIsbn = {};
    } cases[] = {
        {{"Title", "Author", "ISBN", "Publisher", "Year"}, 0, 1, 2, 3, 4},
        {{" TITRE ", "Auteur", "isbn", "Éditeur", "Année"}, 0, 1, 2, 3, 4},
        {{"titre", "auteur", "code isbn", "editeur", "annee"}, 0, 1, 2, 3, 4},
        // ISBN13 comes first, wherever it stands; the plain ISBN column serves rows without one.
        {{"Title", "ISBN", "ISBN13"}, 0, {}, 2, {}, {}, 1},
        {{"Title", "isbn 13", "ISBN"}, 0, {}, 1, {}, {}, 2},
        // The first of the two publication-year columns wins over any other "year" column.
        {{"Book Id", "Title", "Author", "Year", "Original Publication Year", "Year Published"},
         1,
         2,
         {},
         {},
         4},
        {{"Name", "Writer"}, {}, {}, {}, {}, {}},
    };
    for (const auto& c : cases) {
        const auto columns = csvColumns(c.header);
        const auto where = c.header.front();
        EXPECT_EQ(columns.title, c.title) << where;
        EXPECT_EQ(columns.author, c.author) << where;
        EXPECT_EQ(columns.isbn, c.isbn) << where;
        EXPECT_EQ(columns.publisher, c.publisher) << where;
        EXPECT_EQ(columns.year, c.year) << where;
        EXPECT_EQ(columns.otherIsbn, c.otherIsbn) << where;
    }
}

// The file has seven lines with text after its header. The second and the sixth-before-last rules
// apply to blank titles, so two lines go and five rows stay, numbered 1, 3, 4, 6 and 7.
TEST(CsvBookListTest, ReadsRowsWithTheValueRules)
{
    // The byte order mark must not stick to "Author", or that column would not be found. It is a
    // literal of its own because the A would otherwise be read as one more hex digit of the last
    // escape.
    const std::string file = "\xEF\xBB\xBF"
                             "Author,Title,ISBN,Publisher,Year\r\n"
                             "Frank Herbert,Dune,\"=\"\"9780441013593\"\"\",Ace,1965\r\n"
                             "\r\n"
                             "Nobody,  ,123,,\r\n"
                             "Octavia Butler,Kindred,=9780807083697,,  1979 \r\n"
                             "Short\r\n"
                             ",\r\n"
                             "Someone,\"Broken, title\r\n"
                             "\"Maupassant, Guy de\",\"Le Horla\",,Ollendorff,19e\n";
    const auto rows = readCsvBookList(file, kCsvNoTitleMessage);
    // The rows are indexed below, so a wrong count has to end the test here.
    ASSERT_EQ(rows.size(), 5u);

    EXPECT_EQ(rows[0].line, 1u);
    EXPECT_EQ(rows[0].title, "Dune");
    EXPECT_EQ(rows[0].author, "Frank Herbert");
    // Two layers come off: splitting turns the quoted cell into ="9780441013593", and the value
    // rule then removes the equals sign and its quotes.
    EXPECT_EQ(rows[0].isbn, "9780441013593");
    EXPECT_EQ(rows[0].publisher, "Ace");
    EXPECT_EQ(rows[0].publicationYear, 1965);

    // Blank lines are not counted; the blank-titled row is left out without a trace.
    EXPECT_EQ(rows[1].line, 3u);
    EXPECT_EQ(rows[1].title, "Kindred");
    EXPECT_EQ(rows[1].isbn, "=9780807083697") << "only =\"…\" is unwrapped";
    // An empty cell gives no value rather than an empty string.
    EXPECT_EQ(rows[1].publisher, std::nullopt);
    EXPECT_EQ(rows[1].publicationYear, 1979);

    EXPECT_EQ(rows[2].title, "Unknown") << "a row too short for the title column";
    EXPECT_EQ(rows[2].author, "Short");

    EXPECT_EQ(rows[3].line, 6u);
    // A broken line becomes a row carrying its error and reading goes on. The open quote does not
    // run into the next line, which is split correctly below.
    ASSERT_TRUE(rows[3].error.has_value());
    EXPECT_EQ(*rows[3].error, "a double quote is not closed");

    EXPECT_EQ(rows[4].title, "Le Horla");
    EXPECT_EQ(rows[4].author, "Maupassant, Guy de");
    // "19e" begins with digits but is not a year, and it costs the row only that value, not the
    // import.
    EXPECT_EQ(rows[4].publicationYear, std::nullopt);
    EXPECT_FALSE(rows[4].error.has_value());
}

// Rejected is for text that holds no list to import, Unreadable for content that cannot be taken
// apart as text lines at all.
TEST(CsvBookListTest, FilesThatCannotBeImported)
{
    using Kind = BookListError::Kind;
    const struct
    {
        // The length of 8 keeps the zero bytes, which would otherwise end the string. All eight
        // bytes are below 0x80, so a check for malformed UTF-8 alone would let them through. In
        // the last case the bad byte comes after a good header, so the rows are checked too.
        std::string content;
        Kind kind;
        std::string message;
    } cases[] = {
        {"", Kind::Rejected, "Empty file"},
        {" \n\t\r\n   \n", Kind::Rejected, "Empty file"},
        {"Name,Writer\nDune,Herbert\n", Kind::Rejected, kCsvNoTitleMessage},
        {"\"Title,Author\nDune,Herbert\n", Kind::Unreadable,
         "The header line has a double quote that is not closed"},
        {std::string("PK\x03\x04\x14\0\0\0", 8), Kind::Unreadable,
         "The file is not a CSV or text file (it is not UTF-8 text)"},
        {"Titre,Auteur\nL'\xE9tranger,Camus\n", Kind::Unreadable,
         "The file is not a CSV or text file (it is not UTF-8 text)"},
    };
    for (const auto& c : cases) {
        // Caught by hand, because EXPECT_THROW would check the type but not the kind and message.
        try {
            readCsvBookList(c.content, kCsvNoTitleMessage);
            ADD_FAILURE() << "accepted: " << c.content;
        } catch (const BookListError& e) {
            EXPECT_EQ(e.kind(), c.kind) << c.content;
            EXPECT_EQ(e.what(), c.message);
        }
    }
}

TEST(BookListTextTest, LowerCaseTrimAndSizeLimit)
{
    // The accented capitals and the ligature lie outside ASCII, where a byte-by-byte tolower would
    // not do.
    EXPECT_EQ(lowerCase("ÉDITEUR Année ŒUVRE"), "éditeur année œuvre");
    // The first two bytes are a no-break space in UTF-8, which is trimmed like a plain one.
    EXPECT_EQ(trim("\xC2\xA0 Title\t\r"), "Title");
    // The limit itself is still allowed; one byte more is refused.
    EXPECT_NO_THROW(checkFileSize(kMaxFileBytes));
    EXPECT_THROW(checkFileSize(kMaxFileBytes + 1), BookListError);
    // Only the last extension counts, in any case.
    EXPECT_TRUE(isWorkbookName("/home/me/Books.XLSX"));
    EXPECT_FALSE(isWorkbookName("books.xlsx.csv"));
}

} // namespace
