#pragma once

#include "booklist/xlsx_sheet.h"

#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace vellumora::booklist {

// One row of a spreadsheet book list, as the import creates it.
struct SheetBookRow
{
    // The row's place in the sheet, the header being row 0.
    std::size_t row = 0;
    // None: the row is counted as skipped.
    std::optional<std::string> title;
    std::optional<std::string> isbn;
    // "wanting", "read", "reading" or "to_read".
    std::string readingStatus;
    bool owned = true;
    std::optional<std::string> shelf;
};

struct SheetBookList
{
    // The distinct shelf names of the rows, in the order they first appear (as written).
    std::vector<std::string> shelves;
    // Every row after the header that is not empty.
    std::vector<SheetBookRow> rows;
};

inline constexpr const char* kSheetEmptyMessage = "Empty XLSX file or no sheets found";
inline constexpr const char* kSheetNoTitleMessage =
    "Title column not found. Expected \"book_title\" or \"Title\" column.";

// Reads book rows a batch of sheet rows at a time (readFirstSheetInBatches), with the columns of
// the sheet's header row.
class SheetBookReader
{
public:
    // `header`: the sheet's first row that the file holds. Throws BookListError (rejected) when
    // it has no title column.
    explicit SheetBookReader(const SheetRow& header);

    // The book rows of `rows` (in sheet order, after those read before), the header and empty
    // rows left out. Their shelves join shelves().
    std::vector<SheetBookRow> read(const std::vector<SheetRow>& rows);
    // The distinct shelf names of the rows read so far, in the order they first appear.
    const std::vector<std::string>& shelves() const { return shelves_; }
    std::vector<std::string> takeShelves() { return std::move(shelves_); }

private:
    struct Columns
    {
        std::optional<std::size_t> title, isbn, wish, own, reading, read, shelves;
        // With an ISBN13 column (`isbn`), the other ISBN column, for rows whose ISBN13 is empty.
        std::optional<std::size_t> otherIsbn;
    };
    Columns columns_;
    std::vector<std::string> shelves_;
    std::set<std::string> seenShelves_;
};

// Reads the columns from the first row (title, isbn, wish, own, reading, read, shelves) and the
// books from the rows below. Throws BookListError (rejected) for no rows or no title column.
SheetBookList readSheetBookList(const std::vector<SheetRow>& rows);

// The cell rules of the import: a value's trimmed text form, none for empty texts and "null";
// a flag from a Boolean, 1, 1.0 or the words true/vrai/1/yes/oui.
std::optional<std::string> cellValue(const SheetRow& row, std::optional<std::size_t> column);
bool cellFlag(const SheetRow& row, std::optional<std::size_t> column);

// An ISBN as a spreadsheet may show it (a number in exponent form, "9781234567897.0", with
// hyphens) reduced to its digits and X; none when nothing is left.
std::optional<std::string> normaliseSheetIsbn(std::string text);

// Which of `wanted` shelf names need creating: those whose lower-cased form is neither among
// `existing` (lower-cased names) nor an earlier wanted name. Keeps the order and the spelling.
std::vector<std::string> shelvesToCreate(const std::vector<std::string>& wanted,
                                         const std::vector<std::string>& existing);

} // namespace vellumora::booklist
