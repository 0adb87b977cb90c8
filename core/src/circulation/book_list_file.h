#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vellumora::core::circulation {

// One book named by a book list file; `where` tells the user which line or entry it came from.
struct BookListEntry
{
    std::string where;
    std::optional<std::string> title;
    std::optional<std::string> author;
    std::optional<std::string> isbn;
    std::optional<std::string> publisher;
    std::optional<std::int32_t> publicationYear;
    std::optional<std::string> summary;
    std::optional<std::string> coverUrl;
    // Set for a line or entry that names no book ("neither a title nor an ISBN"); the import
    // reports it in its place.
    std::optional<std::string> error;
};

struct BookList
{
    // In file order.
    std::vector<BookListEntry> entries;
};

// Reads the book lists that users import into a collection:
//  - JSON: an array of book objects, or an object whose "books" is one (the local API's own book
//    lists and catalogue export read back); keys "title", "author" (or "authors": texts or
//    {"name"} objects), "isbn", "publisher", "publication_year" (number or text), "cover_url",
//    "summary" (or "description"). A text element counts as a line of a plain list.
//  - CSV (and text files whose first line is such a header): a header row naming the columns in
//    English or French (title/titre, author/auteur, isbn or isbn13, publisher/éditeur,
//    year/année), separated by commas, or by semicolons when the header has more of those; quoted
//    fields with doubled quotes; ="…" protects long numbers.
//  - any other text: one book per line, either an ISBN or a title, optionally followed by " - "
//    and the author.
// The format follows the file name's extension (.json, .csv), else the content. Throws CoreError
// for a file that holds nothing usable as a whole (empty, JSON that does not parse, a CSV header
// naming neither titles nor ISBNs).
BookList readBookListFile(std::string_view fileName, std::string_view content);

// A year: a whole number, or the year that begins a date ("1943-04-06"); none for other texts.
std::optional<std::int32_t> yearFromText(std::string_view text);

} // namespace vellumora::core::circulation
