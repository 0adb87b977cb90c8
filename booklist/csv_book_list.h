#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vellumora::booklist {

// The fields of one CSV line: commas (or `separator`) separate fields outside double quotes; a
// double quote opens
// a quoted part anywhere in a field and closes it again, two double quotes inside a quoted part
// are one literal double quote. Fields are not trimmed; a line gives at least one field. A quoted
// part cannot span lines: `unbalanced` tells that the line ended inside one.
struct CsvLine
{
    std::vector<std::string> fields;
    bool unbalanced = false;
};
CsvLine splitCsvLine(std::string_view line, char separator = ',');

// The header columns of a CSV book list (indexes into the header's fields).
struct CsvColumns
{
    std::optional<std::size_t> title, author, isbn, publisher, year;
    // With an ISBN13 column (`isbn`), the other ISBN column: a row whose ISBN13 cell is empty
    // takes this one.
    std::optional<std::size_t> otherIsbn;
};
// Header cells are lower-cased and trimmed; English and French words are recognised.
CsvColumns csvColumns(const std::vector<std::string>& header);

// One book of a CSV list, as the import creates it.
struct CsvBookRow
{
    // The row's place among the file's non-blank lines, the header being line 0.
    std::size_t line = 0;
    std::string title;
    std::optional<std::string> author, isbn, publisher;
    std::optional<std::int32_t> publicationYear;
    // Set for a row that cannot be read (its quotes do not close): the import counts it as failed
    // and reports this text instead of creating a book from a garbled line.
    std::optional<std::string> error;
};

// Reads a CSV (or plain text) book list: the first non-blank line is the header; rows whose title
// field is blank are left out; a row too short to reach the title column gets the title "Unknown".
// Throws BookListError: rejected for a file without non-blank lines ("Empty file") or without a
// title column (`noTitleMessage`), unreadable for bytes that are not UTF-8 text or a header whose
// quotes do not close.
std::vector<CsvBookRow> readCsvBookList(std::string_view content,
                                        const std::string& noTitleMessage);

inline constexpr const char* kCsvNoTitleMessage =
    "Title column not found. Make sure CSV has a \"Title\" header.";

} // namespace vellumora::booklist
