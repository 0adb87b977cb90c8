/*
 * Turns the rows of a worksheet into book rows and a list of the shelves they name. The reader
 * finds its columns from the header when it is built and throws if there is no title, so reading
 * can rely on that column. Each remaining row is then read through typed cells: text for titles
 * and shelves, flags for reading status and ownership, and a repair step for ISBNs that a
 * spreadsheet stored as numbers. Shelf names build up in the reader while rows are read, so they
 * are taken afterwards.
 */
#include "booklist/sheet_book_list.h"

#include "booklist/book_list_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <set>

namespace vellumora::booklist {

namespace {

// The column of the first header cell, left to right, whose lower-cased text matches.
std::optional<std::size_t> firstWhere(const std::vector<std::pair<std::size_t, std::string>>& cells,
                                      const std::function<bool(const std::string&)>& match)
{
    // Gives the column number stored with the cell, not its position in the list, since the two
    // can differ when cells are left out.
    for (const auto& [column, text] : cells)
        if (match(text))
            return column;
    return std::nullopt;
}

template <class Columns> Columns sheetColumns(const SheetRow& header)
{
    std::vector<std::pair<std::size_t, std::string>> cells;
    cells.reserve(header.cells().size());
    for (const auto& [column, cell] : header.cells())
        cells.emplace_back(column, lowerCase(trim(cell.textForm())));
    const auto equals = [&](const char* word) {
        return firstWhere(cells, [word](const std::string& s) { return s == word; });
    };
    Columns c;
    c.title = firstWhere(cells, [](const std::string& s) {
        return s == "book_title" || s.find("title") != std::string::npos ||
               s.find("titre") != std::string::npos;
    });
    c.isbn = firstWhere(cells, [](const std::string& s) { return isIsbn13Header(s); });
    if (c.isbn)
        c.otherIsbn = firstWhere(
            cells, [](const std::string& s) { return isIsbnHeader(s) && !isIsbn13Header(s); });
    else
        c.isbn = firstWhere(cells, [](const std::string& s) { return isIsbnHeader(s); });
    // The flag headers must match exactly: a search for "read" inside the text would also accept
    // "reading".
    c.wish = equals("wish");
    c.own = equals("own");
    c.reading = equals("reading");
    c.read = equals("read");
    c.shelves = equals("shelves");
    return c;
}

bool isEmptyRow(const SheetRow& row)
{
    // A row with no cells counts as empty too. A false flag or a text cell holding a space is
    // content, so such a row is kept.
    return std::all_of(row.cells().begin(), row.cells().end(), [](const auto& entry) {
        const SheetCell& cell = entry.second;
        return cell.type == SheetCell::Type::Empty ||
               (cell.type == SheetCell::Type::Text && cell.text.empty());
    });
}

std::string withoutDecimals(double value)
{
    // The largest double has 309 digits before the point, so 400 bytes hold it with sign and
    // terminator. Truncating first keeps the format from rounding up: 2.7 gives "2", not "3".
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, "%.0f", std::trunc(value));
    return buffer;
}

} // namespace

std::optional<std::string> cellValue(const SheetRow& row, std::optional<std::size_t> column)
{
    if (!column || row[*column].type == SheetCell::Type::Empty)
        return std::nullopt;
    auto text = trim(row[*column].textForm());
    // The word is compared after trimming but with its case intact, so "NULL" is kept as a value.
    if (text.empty() || text == "null")
        return std::nullopt;
    return text;
}

bool cellFlag(const SheetRow& row, std::optional<std::size_t> column)
{
    if (!column)
        return false;
    const SheetCell& cell = row[*column];
    switch (cell.type) {
    case SheetCell::Type::Empty:
        return false;
    case SheetCell::Type::Boolean:
        return cell.boolean;
    case SheetCell::Type::Integer:
        // Numbers count as set just when they equal 1; a 2 is false.
        return cell.integer == 1;
    case SheetCell::Type::Real:
        return cell.real == 1.0;
    default:
        break;
    }
    const auto word = lowerCase(trim(cell.textForm()));
    return word == "true" || word == "vrai" || word == "1" || word == "yes" || word == "oui";
}

std::optional<std::string> normaliseSheetIsbn(std::string text)
{
    // Undoes exponent notation before letters are dropped: "9.780306406157E12" becomes
    // "9780306406157". Without it "978E10", which has no dot, would shrink to "97810".
    if (text.find_first_of("Ee") != std::string::npos)
        if (const auto number = parseReal(text))
            text = withoutDecimals(*number);
    // Handles numbers shown with a fraction, such as "9780306406157.0". Text converted by the step
    // above has no dot left and passes by.
    if (const auto dot = text.find('.'); dot != std::string::npos) {
        if (const auto number = parseReal(text))
            text = withoutDecimals(*number);
        else
            text = text.substr(0, dot);
    }
    std::string digits;
    // Drops hyphens, spaces and other characters but keeps X, the possible check digit of a
    // ten-character ISBN. Neither the length nor the check digit is tested.
    for (const char c : text)
        if ((c >= '0' && c <= '9') || c == 'X' || c == 'x')
            digits.push_back(c);
    if (digits.empty())
        return std::nullopt;
    return digits;
}

std::vector<std::string> shelvesToCreate(const std::vector<std::string>& wanted,
                                         const std::vector<std::string>& existing)
{
    // Only the wanted names are lower-cased for the comparison, so `existing` must already hold
    // lower-case names. Inserting each one also removes repeats: "Poetry" then "poetry" yields
    // just "Poetry", the first spelling.
    std::set<std::string> known(existing.begin(), existing.end());
    std::vector<std::string> out;
    for (const auto& name : wanted)
        if (known.insert(lowerCase(name)).second)
            out.push_back(name);
    return out;
}

SheetBookReader::SheetBookReader(const SheetRow& header)
    // The header is the sheet's first row; a sheet that leaves it out has no header.
    : columns_(sheetColumns<Columns>(header.number() == 0 ? header : SheetRow()))
{
    // This also catches a missing header row, because the empty row used in its place yields no
    // columns.
    if (!columns_.title)
        throw BookListError(BookListError::Kind::Rejected, kSheetNoTitleMessage);
}

std::vector<SheetBookRow> SheetBookReader::read(const std::vector<SheetRow>& rows)
{
    std::vector<SheetBookRow> out;
    out.reserve(rows.size());
    for (const SheetRow& cells : rows) {
        // The header may be passed along with the data rows, as readSheetBookList does; its number
        // keeps it out of the result.
        if (cells.number() == 0 || isEmptyRow(cells))
            continue;
        SheetBookRow row;
        row.row = cells.number();
        row.title = cellValue(cells, columns_.title);
        // The ISBN13 cell, else the other ISBN cell, each normalised.
        for (const auto column : {columns_.isbn, columns_.otherIsbn}) {
            if (const auto isbn = cellValue(cells, column))
                row.isbn = normaliseSheetIsbn(*isbn);
            // The test is on the normalised value, so an ISBN13 cell such as "n/a", which has no
            // digits, still falls back to the other column.
            if (row.isbn)
                break;
        }
        const bool wish = cellFlag(cells, columns_.wish);
        const bool own = cellFlag(cells, columns_.own);
        const bool reading = cellFlag(cells, columns_.reading);
        const bool read = cellFlag(cells, columns_.read);
        // When several flags are set, wish wins over read and read over reading. With none set the
        // book is "to_read".
        row.readingStatus = wish ? "wanting" : read ? "read" : reading ? "reading" : "to_read";
        // A book is unowned just when wish is set without own; a sheet with neither column gives
        // owned books.
        row.owned = own || !wish;
        row.shelf = cellValue(cells, columns_.shelves);
        // Shelves are listed in order of first appearance and compared by exact spelling, so
        // "Poetry" and "poetry" both stay here. The set belongs to the reader, so a name repeated
        // in a later call is not listed again.
        if (row.shelf && seenShelves_.insert(*row.shelf).second)
            shelves_.push_back(*row.shelf);
        out.push_back(std::move(row));
    }
    return out;
}

SheetBookList readSheetBookList(const std::vector<SheetRow>& rows)
{
    if (rows.empty())
        throw BookListError(BookListError::Kind::Rejected, kSheetEmptyMessage);
    SheetBookReader reader(rows.front());
    SheetBookList list;
    list.rows = reader.read(rows);
    // Taken after reading, since the shelf names are collected by read.
    list.shelves = reader.takeShelves();
    return list;
}

} // namespace vellumora::booklist
