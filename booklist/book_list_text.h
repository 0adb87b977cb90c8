#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace vellumora::booklist {

// A book list that cannot be imported as a whole. `Kind::Rejected` is a file that was read but
// holds nothing to import (empty, no title column); `Kind::Unreadable` is a file that could not be
// read as a book list at all (not text, not a workbook, damaged); `Kind::TooLarge` is a file beyond
// the import's bounds (its size, or what it unpacks to). Nothing is created for any of them.
class BookListError : public std::runtime_error
{
public:
    enum class Kind { Rejected, Unreadable, TooLarge };
    BookListError(Kind kind, const std::string& message) : std::runtime_error(message), kind_(kind)
    {
    }
    Kind kind() const { return kind_; }

private:
    Kind kind_;
};

// Files above this size are refused before they are read: the import holds the whole file, and a
// workbook several times more once unpacked.
inline constexpr std::uint64_t kMaxFileBytes = 50ull * 1024 * 1024;

// Throws BookListError (too large) for a file of `bytes` above kMaxFileBytes.
void checkFileSize(std::uint64_t bytes);

// The status a local API answers a refused book list with: 400 for nothing to import, 413 for a
// file beyond the bounds, 422 for one that cannot be read.
int refusalStatus(BookListError::Kind kind);

// Whether `name` (a path or a file name) names a workbook: it ends in ".xlsx", ignoring case.
bool isWorkbookName(std::string_view name);

// White space at both ends removed: ASCII blanks, line ends, the no-break space and a byte-order
// mark (a file saved by a spreadsheet often starts with one).
std::string trim(std::string_view text);

// Lower case for ASCII and the accented Latin letters of UTF-8 (enough for the English and French
// header words); other characters stay as they are.
std::string lowerCase(std::string_view text);

// Header cells (trimmed, lower-cased) of the ISBN columns. A list may carry both an ISBN13 column
// and an ISBN column (ten digits, or either form): each row takes its ISBN13 cell and, where that
// is empty, its ISBN cell, since an export leaves the ISBN13 cell empty for books that have only
// the older number.
bool isIsbn13Header(std::string_view cell);
bool isIsbnHeader(std::string_view cell);

// A decimal integer with an optional sign and nothing else; none when it does not fit.
std::optional<std::int64_t> parseInteger(std::string_view text);

// A decimal number (an integer, a fraction, an exponent); none for anything else.
std::optional<double> parseReal(std::string_view text);

} // namespace vellumora::booklist
