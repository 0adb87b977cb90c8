/*
 * Reads an imported book list as JSON, CSV or plain text and turns it into entries in file order.
 * readBookListFile picks the format and hands the content to readJson, to readCsv or line by line
 * to plainLine. A problem with the whole file is thrown as CoreError, while a problem with one
 * book is stored in that entry's error so that the rest still get through. Texts are trimmed and
 * empty ones become missing values, which lets later code test only for presence.
 */
#include "core/circulation/book_list_file.h"

#include "booklist/csv_book_list.h"
#include "core/base/core_error.h"
#include "core/store/books/isbn_text.h"
#include "core/store/sql/text_fold.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>

namespace vellumora::core::circulation {

namespace {

using nlohmann::json;

std::string trim(std::string_view text)
{
    // Covers the space and the range from tab to carriage return, so the "\r" that Windows line
    // ends leave behind goes too. Bytes of multi-byte UTF-8 characters are never blank here.
    const auto blank = [](unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (!text.empty() && blank(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && blank(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return std::string(text);
}

std::optional<std::string> nonEmpty(std::string text)
{
    if (text.empty())
        return std::nullopt;
    return text;
}

bool endsWith(std::string_view text, std::string_view suffix)
{
    // The size is compared first, since the subtraction would wrap around for a text shorter than
    // the suffix.
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// The non-blank lines with their 1-based line numbers.
std::vector<std::pair<std::size_t, std::string>> lines(std::string_view content)
{
    std::vector<std::pair<std::size_t, std::string>> out;
    std::size_t number = 0;
    while (!content.empty()) {
        const auto end = content.find('\n');
        const auto line = content.substr(0, end);
        ++number;
        if (!trim(line).empty())
            out.emplace_back(number, std::string(line));
        // A last line without a newline must end the loop here: npos + 1 is 0, so the removal
        // below would take nothing and the loop would never finish.
        if (end == std::string_view::npos)
            break;
        content.remove_prefix(end + 1);
    }
    return out;
}

} // namespace

std::optional<std::int32_t> yearFromText(std::string_view text)
{
    const auto t = trim(text);
    std::int32_t year = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), year);
    // Covers texts that do not begin with a number as well as numbers too large for 32 bits.
    if (ec != std::errc() || end == t.data())
        return std::nullopt;
    // Accepts the number if it fills the text or if a dash follows exactly four characters: "1943"
    // and "1943-04-06" give 1943, while "12-1943" stops after two and gives nothing. The first
    // test also keeps *end within the text.
    if (end == t.data() + t.size() || (*end == '-' && end - t.data() == 4))
        return year;
    return std::nullopt;
}

namespace {

// A line of a plain list: an ISBN alone, or a title optionally followed by " - " and the author.
BookListEntry plainLine(std::string where, std::string_view line)
{
    BookListEntry entry;
    entry.where = std::move(where);
    auto text = trim(line);
    std::string rest = text;
    // The prefix is cut from rest only; text stays whole, so a title that begins with "ISBN" keeps
    // that word.
    if (store::foldCase(rest.substr(0, 4)) == "isbn")
        rest = rest.substr(4);
    // The colon is allowed for what remains of "ISBN: 978...". Characters alone do not settle it,
    // since the title "1984" passes too; looksLikeIsbn has the last word.
    const bool onlyIsbnCharacters = std::all_of(rest.begin(), rest.end(), [](char c) {
        return (c >= '0' && c <= '9') || c == 'x' || c == 'X' || c == '-' || c == ' ' || c == ':';
    });
    if (onlyIsbnCharacters && store::looksLikeIsbn(store::isbnKey(rest))) {
        entry.isbn = store::isbnKey(rest);
        return entry;
    }
    // The spaces belong to the separator, so "Catch-22" stays one title. In "Dune - Frank Herbert"
    // it is found at 4: the title is the first four characters and the author starts at 7.
    const auto dash = text.find(" - ");
    if (dash != std::string::npos && dash > 0) {
        entry.title = nonEmpty(trim(std::string_view(text).substr(0, dash)));
        entry.author = nonEmpty(trim(std::string_view(text).substr(dash + 3)));
    } else {
        entry.title = text;
    }
    return entry;
}

// --- CSV ---

std::vector<std::string> csvFields(std::string_view line, char separator)
{
    return booklist::splitCsvLine(line, separator).fields;
}

// The separator of a header line: semicolons when it has more of them than commas.
char separatorOf(std::string_view header)
{
    // A tie, including a line with neither character, goes to the comma.
    const auto commas = std::count(header.begin(), header.end(), ',');
    const auto semicolons = std::count(header.begin(), header.end(), ';');
    return semicolons > commas ? ';' : ',';
}

// A field of the row, trimmed; ="…" (how spreadsheets protect long numbers) gives what is inside.
std::optional<std::string> cell(const std::vector<std::string>& row, std::optional<std::size_t> at)
{
    // A row may be shorter than the header, and a column may be absent from the file; both count
    // as an empty field.
    if (!at || *at >= row.size())
        return std::nullopt;
    auto value = trim(row[*at]);
    // The minimum of 3 keeps a lone =" from having its opening quote taken for the closing one,
    // which would make the length below wrap around. ="123" has 6 characters, and the 3 from
    // position 2 are kept.
    if (value.size() >= 3 && value.compare(0, 2, "=\"") == 0 && value.back() == '"')
        value = value.substr(2, value.size() - 3);
    return nonEmpty(std::move(value));
}

// A plain list's first line may be a title holding the word "title": a header has more than
// one column.
bool isCsvHeader(std::string_view line)
{
    const auto fields = csvFields(line, separatorOf(line));
    const auto columns = booklist::csvColumns(fields);
    return fields.size() > 1 && (columns.title || columns.isbn);
}

BookList readCsv(const std::vector<std::pair<std::size_t, std::string>>& rows)
{
    // The header's separator is used for every row. rows must not be empty, which readBookListFile
    // checks before calling.
    const char separator = separatorOf(rows.front().second);
    const auto columns = booklist::csvColumns(csvFields(rows.front().second, separator));
    // Reached for files named .csv, which come here without passing isCsvHeader.
    if (!columns.title && !columns.isbn)
        throw CoreError("The header row names no title or ISBN column");
    BookList list;
    for (std::size_t r = 1; r < rows.size(); ++r) {
        const auto& [number, line] = rows[r];
        const auto fields = csvFields(line, separator);
        BookListEntry entry;
        entry.where = "Line " + std::to_string(number);
        entry.title = cell(fields, columns.title);
        entry.author = cell(fields, columns.author);
        entry.isbn = cell(fields, columns.isbn);
        if (!entry.isbn)
            entry.isbn = cell(fields, columns.otherIsbn);
        entry.publisher = cell(fields, columns.publisher);
        if (const auto year = cell(fields, columns.year))
            entry.publicationYear = yearFromText(*year);
        // The entry stays in the list with its error, so the import can report it in its place.
        if (!entry.title && !entry.isbn)
            entry.error = "neither a title nor an ISBN";
        list.entries.push_back(std::move(entry));
    }
    return list;
}

// --- JSON ---

std::optional<std::string> jsonText(const json& object, const char* key)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return std::nullopt;
    if (it->is_string())
        return nonEmpty(trim(it->get<std::string>()));
    // Numbers are accepted because an ISBN may be written without quotes; 64 bits are needed for
    // its 13 digits.
    if (it->is_number_integer())
        return std::to_string(it->get<std::int64_t>());
    // Caught per entry in readJson, so a wrong type spoils one book and not the file.
    throw CoreError(std::string(key) + " is not a text");
}

std::optional<std::string> jsonAuthors(const json& object)
{
    // "authors" is consulted only when "author" is missing, null or blank.
    if (auto author = jsonText(object, "author"))
        return author;
    const auto it = object.find("authors");
    if (it == object.end() || !it->is_array())
        return std::nullopt;
    std::string joined;
    for (const auto& a : *it) {
        std::string name;
        if (a.is_string())
            name = trim(a.get<std::string>());
        else if (a.is_object() && a.contains("name") && a["name"].is_string())
            name = trim(a["name"].get<std::string>());
        // Elements without a usable name are skipped before the comma is added: "A", {"name": ""},
        // {"name": "B"} gives "A, B".
        if (name.empty())
            continue;
        if (!joined.empty())
            joined += ", ";
        joined += name;
    }
    return nonEmpty(std::move(joined));
}

BookListEntry jsonBook(std::string where, const json& object)
{
    BookListEntry entry;
    entry.where = std::move(where);
    entry.title = jsonText(object, "title");
    entry.author = jsonAuthors(object);
    entry.isbn = jsonText(object, "isbn");
    entry.publisher = jsonText(object, "publisher");
    entry.summary = jsonText(object, "summary");
    if (!entry.summary)
        entry.summary = jsonText(object, "description");
    entry.coverUrl = jsonText(object, "cover_url");
    // Only network covers travel with a list: a path names a file of the sender's machine, or
    // any file of this one, and is never taken as a book's cover.
    if (entry.coverUrl && entry.coverUrl->rfind("http://", 0) != 0 &&
        entry.coverUrl->rfind("https://", 0) != 0)
        entry.coverUrl.reset();
    // "publication_year" goes first, and once it has given a year "year" is not looked at. A text
    // that holds no year leaves the field open for "year".
    for (const char* key : {"publication_year", "year"}) {
        const auto it = object.find(key);
        if (it == object.end() || it->is_null() || entry.publicationYear)
            continue;
        if (it->is_number_integer())
            entry.publicationYear = it->get<std::int32_t>();
        else if (it->is_string())
            entry.publicationYear = yearFromText(it->get<std::string>());
        else
            throw CoreError(std::string(key) + " is not a year");
    }
    return entry;
}

BookList readJson(std::string_view content)
{
    // The false argument makes a syntax error return a discarded value instead of throwing the
    // JSON library's own exception.
    const auto parsed = json::parse(content, nullptr, false);
    if (parsed.is_discarded())
        throw CoreError("The file is not valid JSON");
    // Points into parsed, either at the whole array or at its "books", so the list is not copied.
    const json* books = &parsed;
    if (parsed.is_object()) {
        const auto it = parsed.find("books");
        if (it == parsed.end() || !it->is_array())
            throw CoreError("The JSON file holds no list of books");
        books = &*it;
    } else if (!parsed.is_array()) {
        throw CoreError("The JSON file holds no list of books");
    }
    BookList list;
    std::size_t number = 0;
    for (const auto& element : *books) {
        // Counted before the entry is read, so unusable elements keep their number too.
        const std::string where = "Entry " + std::to_string(++number);
        BookListEntry entry;
        try {
            if (element.is_object())
                entry = jsonBook(where, element);
            else if (element.is_string() && !trim(element.get<std::string>()).empty())
                entry = plainLine(where, element.get<std::string>());
            else
                throw CoreError("not a book");
            if (!entry.title && !entry.isbn)
                throw CoreError("neither a title nor an ISBN");
        } catch (const CoreError& e) {
            // Drops what had been filled in, such as a publisher without a title, so a failed
            // entry carries only its place and the error.
            entry = BookListEntry{};
            entry.where = where;
            entry.error = e.what();
        }
        list.entries.push_back(std::move(entry));
    }
    return list;
}

} // namespace

BookList readBookListFile(std::string_view fileName, std::string_view content)
{
    // The UTF-8 byte order mark goes first: it would hide an opening bracket from the format test
    // and stick to the first column name.
    if (content.substr(0, 3) == "\xEF\xBB\xBF")
        content.remove_prefix(3);
    const std::string name = store::foldCase(fileName);
    const auto start = trim(content.substr(0, 64));
    // The extension wins over the content: a .csv file is never read as JSON, even if it starts
    // with a bracket. Other names are judged by the first non-blank character within the first 64
    // bytes.
    const bool json = endsWith(name, ".json") || (!endsWith(name, ".csv") && !start.empty() &&
                                                  (start.front() == '[' || start.front() == '{'));
    if (json)
        return readJson(content);
    const auto rows = lines(content);
    // Both uses of rows.front() below depend on this check.
    if (rows.empty())
        throw CoreError("Empty file");
    if (endsWith(name, ".csv") || isCsvHeader(rows.front().second))
        return readCsv(rows);
    BookList list;
    for (const auto& [number, line] : rows)
        list.entries.push_back(plainLine("Line " + std::to_string(number), line));
    return list;
}

} // namespace vellumora::core::circulation
