#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vellumora::booklist {

// One cell of a worksheet as the workbook stores it.
struct SheetCell
{
    enum class Type {
        Empty,   // no cell, or a cell without value
        Text,    // shared or inline string: `text`
        Integer, // a number without fraction or exponent: `integer`
        Real,    // any other number: `real`
        Boolean, // `boolean`
        Other,   // formula text results, errors, dates written as text: `text`
    };
    Type type = Type::Empty;
    std::string text;
    std::int64_t integer = 0;
    double real = 0;
    bool boolean = false;

    // The cell's text form: the text, the integer in decimal, the real in its shortest form
    // with at least one decimal ("12.0", "1e+21"), "true"/"false".
    std::string textForm() const;
};

// One row of a worksheet. Only the cells the file holds are kept, so a cell in the last column
// costs no more than one in the first.
class SheetRow
{
public:
    using Cells = std::vector<std::pair<std::size_t, SheetCell>>;

    SheetRow() = default;
    // `cells` in any order; of two cells in one column the later one stays.
    SheetRow(std::size_t number, Cells cells);

    // The row's place in the sheet, the first row being 0.
    std::size_t number() const { return number_; }
    // One past the last column that holds a cell; 0 for a row without cells.
    std::size_t size() const { return cells_.empty() ? 0 : cells_.back().first + 1; }
    bool empty() const { return cells_.empty(); }
    // The cell in `column`, an empty cell where the file has none.
    const SheetCell& operator[](std::size_t column) const;
    // The cells the file holds, by column.
    const Cells& cells() const { return cells_; }

private:
    std::size_t number_ = 0;
    Cells cells_;
};

// Bounds no real book list comes near; a workbook beyond them is refused as too large.
inline constexpr std::size_t kMaxSheetRows = 1048576;    // the format's own last row
inline constexpr std::size_t kMaxSheetColumns = 16384;   // the format's own last column
inline constexpr std::size_t kMaxSheetCells = 1000000;   // cells and shared strings, each
inline constexpr std::size_t kMaxPartElements = 4000000; // XML elements in one part
// All parts unpacked, with the texts cells copy out of the shared strings.
inline constexpr std::uint64_t kMaxWorkbookBytes = 160ull * 1024 * 1024;

// The rows of the first sheet of an xlsx workbook (the first in the workbook's sheet list) that
// the file holds, in order; each knows its number, each cell its column (from its reference
// "C5"). Shared strings (rich-text runs joined), inline strings, numbers and Booleans are read;
// formulas give their stored result.
//
// Answers no rows for a workbook without sheets or with an empty first sheet. Throws BookListError:
// unreadable for bytes that are not an xlsx workbook, too large for one beyond the bounds above.
std::vector<SheetRow> readFirstSheet(std::string_view bytes);

// Gets each batch of rows (none empty) of readFirstSheet.
using SheetRowBatches = std::function<void(std::vector<SheetRow>&& rows)>;

// The same rows as readFirstSheet, handed to `take` a batch at a time, in order, on the calling
// thread, while a large sheet's later rows are still being read on other threads. Throws like
// readFirstSheet, possibly after some batches were taken; what `take` throws ends the reading.
void readFirstSheetInBatches(std::string_view bytes, const SheetRowBatches& take);

// "A" → 0, "Z" → 25, "AA" → 26: the column letters at the start of a cell reference.
std::size_t columnIndex(std::string_view reference);

// Dart-like shortest text of a real: "12.0", "0.5", "9781234567897.0", "1e+21".
std::string realText(double value);

} // namespace vellumora::booklist
