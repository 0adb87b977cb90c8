#pragma once

#include <cstdint>
#include <string>
#include <string_view>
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

using SheetRow = std::vector<SheetCell>;

// The rows of the first sheet of an xlsx workbook (the first in the workbook's sheet list). Each
// cell sits at the place its reference ("C5") names: rows and cells the file leaves out come back
// as empty rows and empty cells. Shared strings (rich-text runs joined), inline strings, numbers
// and Booleans are read; formulas give their stored result.
//
// Answers no rows for a workbook without sheets or with an empty first sheet. Throws BookListError
// (unreadable) for bytes that are not an xlsx workbook.
std::vector<SheetRow> readFirstSheet(std::string_view bytes);

// "A" → 0, "Z" → 25, "AA" → 26: the column letters at the start of a cell reference.
std::size_t columnIndex(std::string_view reference);

// Dart-like shortest text of a real: "12.0", "0.5", "9781234567897.0", "1e+21".
std::string realText(double value);

} // namespace vellumora::booklist
