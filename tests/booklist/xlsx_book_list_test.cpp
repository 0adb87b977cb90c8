// xlsx workbooks: the zip container, the cell types of the first sheet, and the spreadsheet header,
// flag and ISBN rules of the import.

#include "booklist/book_list_text.h"
#include "booklist/sheet_book_list.h"
#include "booklist/sheet_data_pieces.h"
#include "booklist/xlsx_sheet.h"
#include "booklist/zip_archive.h"

#include "fixtures/book_lists/xlsx_writer.h"

#include <gtest/gtest.h>

using namespace vellumora::booklist;
using vellumora::fixtures::rowsXlsx;
using vellumora::fixtures::workbookXlsx;
using vellumora::fixtures::ZipWriter;
using Type = SheetCell::Type;

namespace {

// Shared strings: a plain one, rich-text runs (the blank between them kept) with a phonetic run to
// leave out, and an escaped line end. Row 3 is left out of the file, column B of row 4 too.
const std::string kSharedItems =
    "<si><t>Title</t></si>"
    "<si><r><rPr><b/></rPr><t>Le </t></r><r><t xml:space=\"preserve\">Petit Prince</t></r>"
    "<rPh><t>ignored</t></rPh></si>"
    "<si><t>two_x000A_lines</t></si>";
const std::string kSheet =
    "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"inlineStr\"><is><t>isbn</t>"
    "</is></c><c r=\"C1\" t=\"inlineStr\"><is><r><t>re</t></r><r><t>ad</t></r></is></c></row>"
    "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>1</v></c><c r=\"B2\"><v>9780156012195</v></c>"
    "<c r=\"C2\" t=\"b\"><v>1</v></c><c r=\"D2\"><v>2.5</v></c><c r=\"E2\" t=\"s\"><v>2</v></c>"
    "</row>"
    "<row r=\"4\"><c r=\"A4\" t=\"str\"><f>A2</f><v>formula text</v></c>"
    "<c r=\"C4\" t=\"b\"><v>0</v></c><c r=\"AA4\"><v>9.780156012195E12</v></c>"
    "<c r=\"AB4\" t=\"e\"><v>#N/A</v></c><c r=\"AC4\"/></row>";

TEST(XlsxSheetTest, ReadsCellTypesAtTheirReferences)
{
    for (const bool deflate : {true, false}) {
        const auto rows = readFirstSheet(workbookXlsx(kSheet, kSharedItems,
                                                      "<row r=\"1\"><c t=\"inlineStr\"><is><t>other"
                                                      "</t></is></c></row>",
                                                      deflate));
        ASSERT_EQ(rows.size(), 3u) << "row 3 is not in the file";
        EXPECT_EQ(rows[2].number(), 3u);
        ASSERT_EQ(rows[0].size(), 3u);
        EXPECT_EQ(rows[0][0].text, "Title");
        EXPECT_EQ(rows[0][1].text, "isbn");
        EXPECT_EQ(rows[0][2].text, "read");

        const auto& second = rows[1];
        EXPECT_EQ(second[0].type, Type::Text);
        EXPECT_EQ(second[0].text, "Le Petit Prince");
        EXPECT_EQ(second[1].type, Type::Integer);
        EXPECT_EQ(second[1].integer, 9780156012195);
        EXPECT_EQ(second[2].type, Type::Boolean);
        EXPECT_TRUE(second[2].boolean);
        EXPECT_EQ(second[3].type, Type::Real);
        EXPECT_EQ(second[3].textForm(), "2.5");
        EXPECT_EQ(second[4].text, "two\nlines");

        const auto& fourth = rows[2];
        ASSERT_EQ(fourth.size(), 29u);
        EXPECT_EQ(fourth[0].type, Type::Other);
        EXPECT_EQ(fourth[0].text, "formula text");
        EXPECT_EQ(fourth[1].type, Type::Empty);
        EXPECT_EQ(fourth[2].textForm(), "false");
        EXPECT_EQ(fourth[26].type, Type::Real);
        EXPECT_EQ(fourth[26].textForm(), "9780156012195.0");
        EXPECT_EQ(fourth[27].text, "#N/A");
        EXPECT_EQ(fourth[28].type, Type::Empty);
    }
}

// Sheets of megabytes are read a piece at a time; the rows must be those of one tree: numbers
// carried over the cuts, texts unescaped, and a cut that falls into a comment read all the same.
TEST(XlsxSheetTest, LargeSheetsReadAsOneTreeWould)
{
    for (const bool comments : {false, true}) {
        std::string data;
        std::vector<std::size_t> numbers;
        std::size_t number = 0;
        for (int i = 0; i < 40000; ++i) {
            // Every seventh row leaves out its number; the others skip one now and then.
            number += i % 11 == 0 ? 2 : 1;
            const bool numbered = i % 7 != 0;
            if (!numbered)
                number = numbers.empty() ? 1 : numbers.back() + 1;
            numbers.push_back(number);
            data += numbered ? "<row r=\"" + std::to_string(number) + "\">" : "<row>";
            data += "<c t=\"inlineStr\"><is><t>Title " + std::to_string(i) +
                    " &amp; co</t></is></c><c><v>" + std::to_string(i) + "</v></c></row>";
            if (comments && i % 5 == 0)
                data += "<!-- </row> -->";
        }
        const auto rows = readFirstSheet(workbookXlsx(data));
        ASSERT_EQ(rows.size(), numbers.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            ASSERT_EQ(rows[i].number(), numbers[i] - 1) << i;
            ASSERT_EQ(rows[i][0].text, "Title " + std::to_string(i) + " & co") << i;
            ASSERT_EQ(rows[i][1].integer, static_cast<std::int64_t>(i)) << i;
        }
    }

    // A file that is damaged twice fails as one tree does: on its XML first, though the row
    // number that goes back comes a megabyte earlier.
    std::string damagedTwice = "<row r=\"5\"/><row r=\"3\"/>";
    for (int i = 0; i < 60000; ++i)
        damagedTwice += "<row><c><v>1</v></c></row>";
    damagedTwice += "<row><c><v>1</v></row>";
    try {
        readFirstSheet(workbookXlsx(damagedTwice));
        ADD_FAILURE() << "a damaged sheet was read";
    } catch (const BookListError& e) {
        EXPECT_EQ(std::string(e.what()).substr(0, 58),
                  "The workbook is damaged (xl/worksheets/sheet2.xml is not v");
    }
}

TEST(XlsxSheetTest, SheetDataIsCutAfterRowsOfUtf8PartsOnly)
{
    const std::string rows = "<row><c/></row><x:row r=\"2\"></x:row ><row/><row><c/></row>";
    const auto part = [&](const std::string& start) {
        return start + "<worksheet><sheetData>" + rows + "</sheetData></worksheet>";
    };
    const auto split = splitSheetData(part("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"), 4);
    ASSERT_TRUE(split);
    std::vector<std::string> pieces;
    const auto text = part("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    for (const auto& [begin, end] : split->pieces)
        pieces.push_back(text.substr(begin, end - begin));
    EXPECT_EQ(pieces, (std::vector<std::string>{"<row><c/></row>", "<x:row r=\"2\"></x:row >",
                                                "<row/><row><c/></row>"}));
    EXPECT_EQ(split->outline, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet><sheetData>"
                              "</sheetData></worksheet>");

    EXPECT_FALSE(splitSheetData(part("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"), 4));
    EXPECT_FALSE(splitSheetData(part("\xFF\xFE"), 4)) << "UTF-16";
    EXPECT_FALSE(splitSheetData("<worksheet><sheetData/></worksheet>", 4));

    // Texts and names that hold the name looked for end no element.
    const std::string row = "<row><c t=\"inlineStr\"><is><t>sheetData row</t></is></c>"
                            "<arrow></arrow><my:mysheetData/></a:b:row></row>";
    const std::string decoys = "<worksheet><sheetData>" + row + row + "</x:sheetData ></worksheet>";
    const auto cut = splitSheetData(decoys, 1);
    ASSERT_TRUE(cut);
    ASSERT_EQ(cut->pieces.size(), 2u);
    EXPECT_EQ(decoys.substr(cut->pieces[1].first, cut->pieces[1].second - cut->pieces[1].first),
              row);
    EXPECT_EQ(cut->outline, "<worksheet><sheetData></x:sheetData ></worksheet>");
}

TEST(XlsxSheetTest, TextForms)
{
    EXPECT_EQ(realText(12.0), "12.0");
    EXPECT_EQ(realText(0.1), "0.1");
    EXPECT_EQ(realText(-3.25), "-3.25");
    EXPECT_EQ(realText(1e21), "1e+21");
    EXPECT_EQ(realText(1.5e-7), "1.5e-7");
    EXPECT_EQ(columnIndex("A1"), 0u);
    EXPECT_EQ(columnIndex("z9"), 25u);
    EXPECT_EQ(columnIndex("AA10"), 26u);
    EXPECT_EQ(columnIndex("XFD1"), 16383u);
}

TEST(XlsxSheetTest, WorkbookWithoutSheetsHasNoRows)
{
    ZipWriter zip;
    zip.add("xl/workbook.xml", "<workbook><sheets/></workbook>");
    EXPECT_TRUE(readFirstSheet(zip.finish()).empty());
    try {
        readSheetBookList(readFirstSheet(zip.finish()));
        ADD_FAILURE() << "an empty workbook was accepted";
    } catch (const BookListError& e) {
        EXPECT_EQ(e.kind(), BookListError::Kind::Rejected);
        EXPECT_STREQ(e.what(), kSheetEmptyMessage);
    }
}

std::string damaged(std::string bytes, std::size_t at)
{
    bytes[at] = static_cast<char>(bytes[at] ^ 0x5A);
    return bytes;
}

TEST(XlsxSheetTest, FilesThatAreNoWorkbook)
{
    const auto good = rowsXlsx({{std::string("Title")}, {std::string("Dune")}});
    ZipWriter noWorkbook;
    noWorkbook.add("hello.txt", "hello");
    ZipWriter badXml;
    badXml.add("xl/workbook.xml", "<workbook><sheets>");
    const struct
    {
        std::string bytes;
        std::string message;
    } cases[] = {
        {"Title,Author\nDune,Herbert\n", "The file is not an XLSX workbook (not a zip archive)"},
        {good.substr(0, good.size() / 2), "The file is not an XLSX workbook (not a zip archive)"},
        {noWorkbook.finish(), "The file is not an XLSX workbook (it has no workbook part)"},
        {badXml.finish(), "The workbook is damaged (xl/workbook.xml is not valid XML: "},
        {rowsXlsx({}).substr(0, 4) + std::string(40, '\0'),
         "The file is not an XLSX workbook (not a zip archive)"},
    };
    for (const auto& c : cases) {
        try {
            readFirstSheet(c.bytes);
            ADD_FAILURE() << "accepted: " << c.message;
        } catch (const BookListError& e) {
            EXPECT_EQ(e.kind(), BookListError::Kind::Unreadable);
            EXPECT_EQ(std::string(e.what()).substr(0, c.message.size()), c.message);
        }
    }
    // A stored entry with one byte changed fails its checksum rather than reading garbage.
    const auto stored =
        workbookXlsx("<row><c t=\"inlineStr\"><is><t>Title</t></is></c></row>", {}, {}, false);
    const auto sheetAt = stored.find("<row>");
    ASSERT_NE(sheetAt, std::string::npos);
    EXPECT_THROW(readFirstSheet(damaged(stored, sheetAt + 1)), BookListError);
}

TEST(XlsxSheetTest, EntryUnpackingBeyondItsDeclaredSizeIsRefused)
{
    // A deflated entry that declares 10 bytes but unpacks to a megabyte.
    const std::string big(1 << 20, 'a');
    ZipWriter zip;
    zip.add("xl/workbook.xml", big);
    std::string bytes = zip.finish();
    const auto directory = bytes.rfind(std::string("\x50\x4b\x01\x02", 4));
    ASSERT_NE(directory, std::string::npos);
    for (const std::size_t at : {directory + 24, std::size_t{22}}) {
        bytes[at] = 10;
        bytes[at + 1] = bytes[at + 2] = bytes[at + 3] = 0;
    }
    EXPECT_THROW(ZipArchive(bytes).read("xl/workbook.xml"), BookListError);
}

// A few kilobytes that name far cells, many cells or many parts' worth of unpacked bytes: each is
// refused as too large or read sparsely, never sized by what the file claims.
TEST(XlsxSheetTest, HostileWorkbooksStayWithinBounds)
{
    // Every row names the last column: a dense reader would hold 16,384 cells per row.
    std::string farCells = "<row><c t=\"inlineStr\"><is><t>Title</t></is></c></row>";
    for (int i = 0; i < 200000; ++i)
        farCells += "<row><c r=\"XFD1\"/></row>";
    const auto bomb = workbookXlsx(farCells);
    EXPECT_LT(bomb.size(), 16384u);
    const auto rows = readFirstSheet(bomb);
    ASSERT_EQ(rows.size(), 200001u);
    EXPECT_EQ(rows.back().number(), 200000u);
    EXPECT_EQ(rows.back().size(), 16384u);
    EXPECT_EQ(rows.back().cells().size(), 1u);
    EXPECT_EQ(rows.back()[16383].type, Type::Empty);
    EXPECT_EQ(readSheetBookList(rows).rows.size(), 0u) << "rows of empty cells are passed over";

    // Cells out of order: the later of two in one column stays.
    const auto reordered =
        readFirstSheet(workbookXlsx("<row><c r=\"C1\"><v>3</v></c><c r=\"A1\"><v>1</v></c>"
                                    "<c r=\"C1\"><v>4</v></c></row>"));
    ASSERT_EQ(reordered.size(), 1u);
    ASSERT_EQ(reordered[0].cells().size(), 2u);
    EXPECT_EQ(reordered[0][0].integer, 1);
    EXPECT_EQ(reordered[0][2].integer, 4);

    std::string manyCells = "<row>";
    for (std::size_t i = 0; i <= kMaxSheetCells; ++i)
        manyCells += (i % kMaxSheetColumns == 0 ? "</row><row>" : "") + std::string("<c/>");
    manyCells += "</row>";
    std::string manyElements;
    for (std::size_t i = 0; i <= kMaxPartElements; ++i)
        manyElements += "<x/>";
    std::string manyStrings;
    for (std::size_t i = 0; i <= kMaxSheetCells; ++i)
        manyStrings += "<si/>";

    // A few kilobytes whose cells all name one shared string of a mebibyte: each copy counts.
    std::string sameString;
    for (int i = 0; i < 200; ++i)
        sameString += "<row><c t=\"s\"><v>0</v></c></row>";
    const auto repeated = "<si><t>" + std::string(1 << 20, 'a') + "</t></si>";

    using Kind = BookListError::Kind;
    const struct
    {
        std::string bytes;
        Kind kind;
        std::string message;
    } cases[] = {
        {workbookXlsx(manyCells), Kind::TooLarge,
         "The workbook is too large (more than 1000000 cells)"},
        {workbookXlsx("<row>" + manyElements + "</row>"), Kind::TooLarge,
         "The workbook is too large (xl/worksheets/sheet2.xml holds more than 4000000 elements)"},
        {workbookXlsx("<row/>", manyStrings), Kind::TooLarge,
         "The workbook is too large (more than 1000000 shared strings)"},
        {workbookXlsx(sameString, repeated), Kind::TooLarge,
         "The workbook is too large (its cells' texts unpack to more than 160 MiB)"},
        {workbookXlsx("<row r=\"1048577\"/>"), Kind::Unreadable,
         "The workbook is damaged (row number 1048577)"},
        {workbookXlsx("<row r=\"2\"/><row r=\"2\"/>"), Kind::Unreadable,
         "The workbook is damaged (row number 2)"},
        {workbookXlsx("<row><c r=\"XFE1\"/></row>"), Kind::Unreadable,
         "The workbook is damaged (a cell lies beyond the last column)"},
        {workbookXlsx("<row><c r=\"A1\"><v>" + std::string(ZipArchive::kMaxEntryBytes, ' ') +
                      "</v></c></row>"),
         Kind::TooLarge, "The workbook is too large once unpacked"},
    };
    for (const auto& c : cases) {
        EXPECT_LT(c.bytes.size(), 1u << 20) << c.message;
        try {
            readFirstSheet(c.bytes);
            ADD_FAILURE() << "accepted: " << c.message;
        } catch (const BookListError& e) {
            EXPECT_EQ(e.kind(), c.kind) << c.message;
            EXPECT_EQ(e.what(), c.message);
        }
    }
    // Under the bound the copies are read as they stand.
    const auto fewCopies = readFirstSheet(
        workbookXlsx("<row><c t=\"s\"><v>0</v></c><c t=\"s\"><v>0</v></c></row>", repeated));
    ASSERT_EQ(fewCopies.size(), 1u);
    EXPECT_EQ(fewCopies[0][1].text.size(), 1u << 20);

    // The limit holds whatever size the entry declares.
    const auto small = workbookXlsx("<row/>");
    ZipArchive archive(small);
    EXPECT_TRUE(archive.read("xl/workbook.xml", 1 << 20));
    EXPECT_THROW(archive.read("xl/workbook.xml", 16), BookListError);
}

TEST(SheetBookListTest, ColumnsFlagsAndShelves)
{
    using V = vellumora::fixtures::XlsxValue;
    using S = std::string;
    using I = std::int64_t;
    const auto rows = readFirstSheet(rowsXlsx({
        {S("ISBN"), S("Book_Title"), S("wish"), S("own"), S("reading"), S("read"), S("Shelves")},
        {9780441013593.0, S("Dune"), true, true, false, false, S("Science-Fiction")},
        {S("978-0-15-601219-5"), S("Le Petit Prince"), true, false, true, true, S(" null ")},
        {S("9.780807083697E+12"), S("Kindred"), S("non"), S("oui"), S("VRAI"), I(1),
         S("science-fiction")},
        {S(""), S(""), false, false, false, false, S("Poésie")},
        {},
        {I(2070360024), S("L'Étranger"), S("0"), V(1.0), S("yes"), S("no"), S("Classiques")},
        {S("ISBN 2-07-036002-X"), S("Nadja")},
    }));
    const auto list = readSheetBookList(rows);
    EXPECT_EQ(list.shelves, (std::vector<std::string>{"Science-Fiction", "science-fiction",
                                                      "Poésie", "Classiques"}));
    ASSERT_EQ(list.rows.size(), 6u) << "the empty row is passed over";

    const struct
    {
        std::size_t row;
        std::optional<std::string> title, isbn;
        std::string status;
        bool owned;
        std::optional<std::string> shelf;
    } expected[] = {
        {1, "Dune", "9780441013593", "wanting", true, "Science-Fiction"},
        {2, "Le Petit Prince", "9780156012195", "wanting", false, {}},
        {3, "Kindred", "9780807083697", "read", true, "science-fiction"},
        {4, {}, {}, "to_read", true, "Poésie"},
        {6, "L'Étranger", "2070360024", "reading", true, "Classiques"},
        {7, "Nadja", "207036002X", "to_read", true, {}},
    };
    for (std::size_t i = 0; i < list.rows.size(); ++i) {
        const auto& row = list.rows[i];
        const auto& want = expected[i];
        EXPECT_EQ(row.row, want.row);
        EXPECT_EQ(row.title, want.title) << want.row;
        EXPECT_EQ(row.isbn, want.isbn) << want.row;
        EXPECT_EQ(row.readingStatus, want.status) << want.row;
        EXPECT_EQ(row.owned, want.owned) << want.row;
        EXPECT_EQ(row.shelf, want.shelf) << want.row;
    }
}

TEST(SheetBookListTest, IsbnNormalisation)
{
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"9780441013593.0", "9780441013593"},
        {"9.780441013593E12", "9780441013593"},
        {"978-0-441-01359-3", "9780441013593"},
        {"2-07-036002-x", "207036002x"},
        {"12.34.56", "12"},
        {"n/a", std::nullopt},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(normaliseSheetIsbn(in), out) << in;
}

TEST(SheetBookListTest, TitleColumnIsRequired)
{
    const auto rows = readFirstSheet(rowsXlsx(
        {{std::string("isbn"), std::string("Shelves")}, {std::string("123"), std::string("A")}}));
    try {
        readSheetBookList(rows);
        ADD_FAILURE() << "a header without title was accepted";
    } catch (const BookListError& e) {
        EXPECT_EQ(e.kind(), BookListError::Kind::Rejected);
        EXPECT_STREQ(e.what(), kSheetNoTitleMessage);
    }
}

TEST(SheetBookListTest, ShelvesToCreateIgnoreCase)
{
    EXPECT_EQ(shelvesToCreate({"Fantasy", "fantasy", "Poésie", "POÉSIE", "Histoire"}, {"histoire"}),
              (std::vector<std::string>{"Fantasy", "Poésie"}));
}

} // namespace
