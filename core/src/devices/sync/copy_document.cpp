/*
 * Finds its way through the text of a catalogue document by offsets, without parsing all of it at
 * once. The constructor walks the outer object and keeps, for each table, the column names and the
 * offset of its rows, which are stepped over as plain text. forEachRow later returns to that
 * offset and has simdjson parse one row at a time. Columns and rows go through the same parser, so
 * the cells given to a callback hold only until the next row is parsed.
 */
#include "core/devices/sync/copy_document.h"

#include "core/devices/sync/cloned_rows.h"

#include <cstring>

namespace vellumora::core::devices {

namespace {

[[noreturn]] void notADocument(const std::string& why)
{
    throw ClonedRows::Refused("The copy is not a catalogue document: " + why);
}

[[noreturn]] void refused(const std::string& why)
{
    throw ClonedRows::Refused(why);
}

bool isSpace(char c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

} // namespace

CopyDocument::CopyDocument(std::string_view text) : text_(text)
{
    std::size_t at = skipSpace(0);
    expect(at, '{');
    at = skipSpace(at + 1);
    bool found = false;
    while (at < text_.size() && text_[at] != '}') {
        const auto name = key(at);
        if (name == "tables") {
            // readTables moves its own copy of the offset, so the skip below still starts at the
            // value and steps over it whole.
            readTables(at);
            found = true;
        }
        at = skipSpace(skipValue(at));
        if (at < text_.size() && text_[at] == ',')
            at = skipSpace(at + 1);
        else if (at >= text_.size() || text_[at] != '}')
            notADocument("a value is not followed by a comma");
    }
    expect(at, '}');
    if (!found)
        notADocument("it has no tables");
}

const CopyDocument::Table* CopyDocument::table(const std::string& name) const
{
    const auto it = tables_.find(name);
    return it == tables_.end() ? nullptr : &it->second;
}

void CopyDocument::expect(std::size_t at, char c) const
{
    if (at >= text_.size() || text_[at] != c)
        notADocument(std::string("expected '") + c + "'");
}

std::size_t CopyDocument::skipSpace(std::size_t at) const
{
    while (at < text_.size() && isSpace(text_[at]))
        ++at;
    return at;
}

std::size_t CopyDocument::skipString(std::size_t at) const
{
    expect(at, '"');
    for (++at; at < text_.size(); ++at) {
        const char* quote =
            static_cast<const char*>(std::memchr(text_.data() + at, '"', text_.size() - at));
        if (!quote)
            break;
        const auto end = static_cast<std::size_t>(quote - text_.data());
        // Escaped when an odd number of backslashes stands before it.
        std::size_t slashes = 0;
        // Counting stops where the search began, so it does not run back past the opening quote or
        // an escaped quote already passed. In "a\"b" the quote at 3 has one backslash and is
        // passed; the one at 5 has none, so 6 is returned.
        while (end - slashes > at && text_[end - slashes - 1] == '\\')
            ++slashes;
        if (slashes % 2 == 0)
            return end + 1;
        at = end;
    }
    notADocument("a text does not end");
}

std::size_t CopyDocument::skipValue(std::size_t at) const
{
    at = skipSpace(at);
    if (at >= text_.size())
        notADocument("a value is missing");
    const char first = text_[at];
    if (first == '"')
        return skipString(at);
    if (first != '[' && first != '{') {
        // A number or a literal: up to the next delimiter.
        const auto start = at;
        while (at < text_.size() && !isSpace(text_[at]) && text_[at] != ',' && text_[at] != ']' &&
               text_[at] != '}')
            ++at;
        // Catches a delimiter standing where a value should be, as in {"a":,}.
        if (at == start)
            notADocument("a value is missing");
        return at;
    }
    // Arrays and objects, nested to any depth, without recursion.
    std::vector<char> open;
    // The list holds the closing brackets still awaited, innermost last: after [{ it is ] and }.
    // The first turn pushes the opening one, so an empty list means the value is complete.
    while (at < text_.size()) {
        const char c = text_[at];
        // Texts are stepped over whole, so brackets inside them do not count.
        if (c == '"') {
            at = skipString(at);
            continue;
        }
        if (c == '[' || c == '{') {
            open.push_back(c == '[' ? ']' : '}');
        } else if (c == ']' || c == '}') {
            if (open.empty() || open.back() != c)
                notADocument("brackets do not match");
            open.pop_back();
            if (open.empty())
                return at + 1;
        }
        ++at;
    }
    notADocument("an array or object does not end");
}

// Moves the offset on to the value. The name is the raw text between the quotes, with escapes left
// as written: for "rows" at 10, end is 16 and the four characters from 11 are taken.
std::string_view CopyDocument::key(std::size_t& at) const
{
    const auto end = skipString(at);
    const auto name = text_.substr(at + 1, end - at - 2);
    at = skipSpace(end);
    expect(at, ':');
    at = skipSpace(at + 1);
    return name;
}

void CopyDocument::readTables(std::size_t at)
{
    expect(at, '{');
    at = skipSpace(at + 1);
    while (at < text_.size() && text_[at] != '}') {
        Table table;
        const std::string name(key(at));
        expect(at, '{');
        at = skipSpace(at + 1);
        bool hasRows = false;
        while (at < text_.size() && text_[at] != '}') {
            const auto field = key(at);
            // The end is found before the field is read, so a field of any other name is simply
            // stepped over.
            const auto end = skipValue(at);
            if (field == "columns") {
                simdjson::dom::element columns;
                simdjson::dom::array list;
                if (parser_.parse(text_.data() + at, end - at).get(columns) ||
                    columns.get_array().get(list))
                    notADocument("the columns of \"" + name + "\" are not a list");
                for (simdjson::dom::element column : list) {
                    std::string_view text;
                    if (column.get_string().get(text))
                        refused("The copy's columns of \"" + name + "\" are not names");
                    // Copied, because the parser's next use overwrites the text.
                    table.columns.emplace_back(text);
                }
            } else if (field == "rows") {
                // Only the offset is kept; forEachRow counts on a bracket standing there, as
                // checked here.
                expect(at, '[');
                table.rowsAt = at;
                hasRows = true;
            }
            at = skipSpace(end);
            if (at < text_.size() && text_[at] == ',')
                at = skipSpace(at + 1);
        }
        expect(at, '}');
        if (!hasRows)
            refused("The copy's \"" + name + "\" has no columns and rows");
        // A table named twice keeps its later entry.
        tables_[name] = std::move(table);
        at = skipSpace(at + 1);
        if (at < text_.size() && text_[at] == ',')
            at = skipSpace(at + 1);
    }
    expect(at, '}');
}

void CopyDocument::forEachRow(const std::string& name, const Table& table,
                              const std::function<void(simdjson::dom::array)>& each)
{
    // Starts one past the opening bracket; for an empty list the loop does not run.
    std::size_t at = skipSpace(table.rowsAt + 1);
    while (at < text_.size() && text_[at] != ']') {
        const auto end = skipValue(at);
        simdjson::dom::element row;
        simdjson::dom::array cells;
        if (parser_.parse(text_.data() + at, end - at).get(row) || row.get_array().get(cells))
            refused("A row of the copy's \"" + name + "\" is not one of its columns");
        each(cells);
        at = skipSpace(end);
        if (at < text_.size() && text_[at] == ',')
            at = skipSpace(at + 1);
        else if (at >= text_.size() || text_[at] != ']')
            notADocument("the rows of \"" + name + "\" are not a list");
    }
    expect(at, ']');
}

} // namespace vellumora::core::devices
