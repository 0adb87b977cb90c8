/*
 * Turns cell values into text, cell references into column numbers, and a row's cells into a table
 * searched by column. The sheet reader passes each cell's reference through columnIndex, then
 * hands the collected cells to the SheetRow constructor. That constructor leaves them in ascending
 * order with one cell per column, which the binary search in operator[] depends on.
 */
#include "booklist/xlsx_sheet.h"

#include "booklist/book_list_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace vellumora::booklist {

namespace {

[[noreturn]] void badCellReference(std::string_view reference)
{
    throw BookListError(BookListError::Kind::Unreadable,
                        "The workbook is damaged (cell reference " + std::string(reference) + ")");
}

} // namespace

std::string SheetCell::textForm() const
{
    switch (type) {
    case Type::Empty:
        return {};
    case Type::Text:
    case Type::Other:
        return text;
    case Type::Integer:
        return std::to_string(integer);
    case Type::Real:
        return realText(real);
    case Type::Boolean:
        return boolean ? "true" : "false";
    }
    return {};
}

// Without a precision, to_chars writes the fewest digits that read back as the same double. A
// whole value keeps a ".0", so Real 3 gives "3.0" where Integer 3 gives "3".
std::string realText(double value)
{
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value > 0 ? "Infinity" : "-Infinity";
    char buffer[64];
    const double magnitude = std::fabs(value);
    if (magnitude != 0 && (magnitude >= 1e21 || magnitude < 1e-6)) {
        auto [end, ec] =
            std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
        std::string text(buffer, end);
        // The exponent without leading zeros: "1.5e-7", not "1.5e-07".
        const auto e = text.find('e');
        std::string mantissa = text.substr(0, e);
        // Skips the 'e' and the sign, which to_chars always writes: "1.5e-07" splits into "1.5"
        // and "07".
        std::string exponent = text.substr(e + 2);
        while (exponent.size() > 1 && exponent.front() == '0')
            exponent.erase(0, 1);
        return mantissa + "e" + text[e + 1] + exponent;
    }
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    std::string text(buffer, end);
    if (text.find('.') == std::string::npos)
        text += ".0";
    return text;
}

// Reads the letters as base 26 with digits 1 to 26, stopping at the first other character: "AB12"
// gives 1 * 26 + 2 = 28, so index 27.
std::size_t columnIndex(std::string_view reference)
{
    std::size_t index = 0;
    std::size_t letters = 0;
    for (const char c : reference) {
        const char upper = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
        if (upper < 'A' || upper > 'Z')
            break;
        index = index * 26 + static_cast<std::size_t>(upper - 'A' + 1);
        if (++letters > 3)
            badCellReference(reference);
    }
    // With no letters, index - 1 would wrap round to a huge column.
    if (letters == 0)
        badCellReference(reference);
    return index - 1;
}

SheetRow::SheetRow(std::size_t number, Cells cells) : number_(number), cells_(std::move(cells))
{
    // Files write cells left to right; put the rare others in order, the later of two in one
    // column winning.
    if (std::is_sorted(cells_.begin(), cells_.end(),
                       [](const auto& a, const auto& b) { return a.first <= b.first; }))
        return;
    // Stable, so cells of one column stay in file order and the last overwrites the others:
    // columns 2, 0, 2 become 0, 2.
    std::stable_sort(cells_.begin(), cells_.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    Cells kept;
    kept.reserve(cells_.size());
    for (auto& cell : cells_) {
        if (!kept.empty() && kept.back().first == cell.first)
            kept.back() = std::move(cell);
        else
            kept.push_back(std::move(cell));
    }
    cells_ = std::move(kept);
}

const SheetCell& SheetRow::operator[](std::size_t column) const
{
    static const SheetCell empty;
    // Finds the first cell at or after the column; in a gap that is a later cell, hence the
    // equality check.
    const auto it =
        std::lower_bound(cells_.begin(), cells_.end(), column,
                         [](const auto& cell, std::size_t c) { return cell.first < c; });
    return it != cells_.end() && it->first == column ? it->second : empty;
}

} // namespace vellumora::booklist
