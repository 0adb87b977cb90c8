/*
 * Turns the bytes of a CSV file into book rows. The content is first checked as UTF-8, then cut
 * into non-blank lines; the first of these is split and matched against known header words to find
 * the columns, and each later line is split and read through those column indexes. A fault in the
 * file or its header throws, while an unclosed quote in a later line becomes a row with an error,
 * so the other rows still come through. Fields stay untrimmed until a value is taken from them.
 */
#include "booklist/csv_book_list.h"

#include "booklist/book_list_text.h"

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <limits>

namespace vellumora::booklist {

CsvLine splitCsvLine(std::string_view line, char separator)
{
    CsvLine out;
    std::string field;
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '"') {
            // With quotes already open, a pair stands for one literal quote and both characters
            // are consumed. The line a,"b,""c""",d therefore gives the three fields a then b,"c"
            // then d.
            if (quoted && i + 1 < line.size() && line[i + 1] == '"') {
                field.push_back('"');
                ++i;
            } else {
                quoted = !quoted;
            }
        } else if (c == separator && !quoted) {
            out.fields.push_back(std::move(field));
            // A moved-from string has unspecified content, so it is cleared before the next field
            // is collected.
            field.clear();
        } else {
            field.push_back(c);
        }
    }
    // The last field has no separator after it; pushing it here also gives an empty line its one
    // empty field.
    out.fields.push_back(std::move(field));
    out.unbalanced = quoted;
    return out;
}

namespace {

using Cells = std::vector<std::string>;

// The leftmost match wins, so column order decides when several headers fit.
std::optional<std::size_t> firstWhere(const Cells& cells,
                                      const std::function<bool(const std::string&)>& match)
{
    const auto it = std::find_if(cells.begin(), cells.end(), match);
    if (it == cells.end())
        return std::nullopt;
    return static_cast<std::size_t>(it - cells.begin());
}

bool containsAny(const std::string& cell, std::initializer_list<std::string_view> words)
{
    // Matches inside the cell, so "book title" counts as a title; the cell must already be
    // lower-cased.
    return std::any_of(words.begin(), words.end(),
                       [&](std::string_view w) { return cell.find(w) != std::string::npos; });
}

// What getValueOrNull gives: the field trimmed, ="…" unwrapped, none when empty or out of reach.
std::optional<std::string> valueAt(const Cells& fields, std::optional<std::size_t> at)
{
    if (!at || *at >= fields.size())
        return std::nullopt;
    auto value = trim(fields[*at]);
    // The wrapper takes three characters: ="9780306406157" is 16 long, and 13 are kept from
    // position 2. An empty wrapper becomes an empty string and so ends as none below.
    if (value.size() >= 3 && value.compare(0, 2, "=\"") == 0 && value.back() == '"')
        value = value.substr(2, value.size() - 3);
    if (value.empty())
        return std::nullopt;
    return value;
}

std::optional<std::int32_t> yearAt(const Cells& fields, std::optional<std::size_t> at)
{
    if (!at || *at >= fields.size())
        return std::nullopt;
    const auto year = parseInteger(trim(fields[*at]));
    // Parsed as 64 bits and range-checked before narrowing, so an oversized number gives no year
    // instead of a wrapped one. Text such as "1999?" also gives none and leaves the rest of the
    // row intact.
    if (!year || *year < std::numeric_limits<std::int32_t>::min() ||
        *year > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(*year);
}

// Valid UTF-8 without NUL bytes: anything else is a binary file (a workbook under another name,
// a picture) or text in another encoding, which would import as garbage.
bool isUtf8Text(std::string_view bytes)
{
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c == 0)
            return false;
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t extra = 0;
        unsigned min = 0;
        // Each lead byte fixes how many bytes follow and the smallest code point that needs that
        // length. C0, C1, stray continuation bytes and anything above F4 fall through to the
        // refusal.
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
            min = 0x80;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            min = 0x800;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            min = 0x10000;
        } else {
            return false;
        }
        // A sequence cut off by the end of the input is refused before its missing bytes would be
        // read.
        if (i + extra >= bytes.size())
            return false;
        // The mask keeps the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for one, two or
        // three extra bytes. For é (C3 A9) that is 3, then 3 shifted by six plus 0x29 gives 0xE9.
        unsigned code = c & (0x3Fu >> extra);
        for (std::size_t k = 1; k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (next & 0x3F);
        }
        // Refuses overlong forms (E0 80 80 decodes to 0, below 0x800), values past the Unicode
        // range and UTF-16 surrogates.
        if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

} // namespace

CsvColumns csvColumns(const std::vector<std::string>& header)
{
    Cells cells;
    cells.reserve(header.size());
    for (const auto& cell : header)
        cells.push_back(lowerCase(trim(cell)));
    CsvColumns c;
    c.title = firstWhere(cells, [](const auto& s) { return containsAny(s, {"title", "titre"}); });
    c.author = firstWhere(cells, [](const auto& s) {
        return containsAny(s, {"author", "auteur"});
    });
    c.isbn = firstWhere(cells, [](const auto& s) { return isIsbn13Header(s); });
    // The second column is looked for just when an ISBN13 column exists; otherwise the first ISBN
    // header of any form becomes the main one.
    if (c.isbn)
        c.otherIsbn =
            firstWhere(cells, [](const auto& s) { return isIsbnHeader(s) && !isIsbn13Header(s); });
    else
        c.isbn = firstWhere(cells, [](const auto& s) { return isIsbnHeader(s); });
    c.publisher = firstWhere(cells, [](const auto& s) {
        return containsAny(s, {"publisher", "editeur", "éditeur"});
    });
    c.year = firstWhere(cells, [](const auto& s) {
        return s == "year published" || s == "original publication year";
    });
    // The exact names are tried across the whole header first, so a looser match further left
    // cannot take their place.
    if (!c.year)
        c.year = firstWhere(cells, [](const auto& s) {
            return containsAny(s, {"year", "année", "annee"});
        });
    return c;
}

std::vector<CsvBookRow> readCsvBookList(std::string_view content, const std::string& noTitleMessage)
{
    if (!isUtf8Text(content))
        throw BookListError(BookListError::Kind::Unreadable,
                            "The file is not a CSV or text file (it is not UTF-8 text)");
    // These are views into `content`, so nothing is copied until a line is split. Lines are cut at
    // each line feed even inside quotes, and a carriage return stays on the line until its fields
    // are trimmed.
    std::vector<std::string_view> lines;
    while (!content.empty()) {
        const auto end = content.find('\n');
        const auto line = content.substr(0, end);
        if (!trim(line).empty())
            lines.push_back(line);
        if (end == std::string_view::npos)
            break;
        content.remove_prefix(end + 1);
    }
    if (lines.empty())
        throw BookListError(BookListError::Kind::Rejected, "Empty file");

    const auto header = splitCsvLine(lines.front());
    if (header.unbalanced)
        throw BookListError(BookListError::Kind::Unreadable,
                            "The header line has a double quote that is not closed");
    const auto columns = csvColumns(header.fields);
    if (!columns.title)
        throw BookListError(BookListError::Kind::Rejected, noTitleMessage);

    std::vector<CsvBookRow> rows;
    rows.reserve(lines.size() - 1);
    for (std::size_t n = 1; n < lines.size(); ++n) {
        const auto line = splitCsvLine(lines[n]);
        const auto& fields = line.fields;
        const std::size_t titleAt = *columns.title;
        // An unclosed quote keeps the row even when its title looks blank, so that it is reported
        // as failed rather than dropped.
        if (titleAt < fields.size() && trim(fields[titleAt]).empty() && !line.unbalanced)
            continue;
        CsvBookRow row;
        row.line = n;
        if (line.unbalanced) {
            row.error = "a double quote is not closed";
            rows.push_back(std::move(row));
            continue;
        }
        row.title = titleAt < fields.size() ? trim(fields[titleAt]) : "Unknown";
        row.author = valueAt(fields, columns.author);
        row.isbn = valueAt(fields, columns.isbn);
        if (!row.isbn)
            row.isbn = valueAt(fields, columns.otherIsbn);
        row.publisher = valueAt(fields, columns.publisher);
        row.publicationYear = yearAt(fields, columns.year);
        rows.push_back(std::move(row));
    }
    return rows;
}

} // namespace vellumora::booklist
