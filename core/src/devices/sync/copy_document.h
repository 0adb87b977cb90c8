#pragma once

#include <simdjson.h>

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace vellumora::core::devices {

// The catalogue document of a copy (transfer/catalogue_document.h) read a row at a time: one
// scan finds where each table's columns and rows lie, and each row is parsed alone when it is
// taken, so that what the reader holds beside the document is one row, not a parse of the whole
// library. Throws ClonedRows::Refused for text that is not such a document.
class CopyDocument
{
public:
    struct Table
    {
        std::vector<std::string> columns;
        std::size_t rowsAt = 0; // where the array of its rows starts
    };

    // `text` outlives the reader.
    explicit CopyDocument(std::string_view text);

    // None when the document has no such table.
    const Table* table(const std::string& name) const;
    // Calls `each` with each row of `table` (an array of its cells, valid during the call).
    void forEachRow(const std::string& name, const Table& table,
                    const std::function<void(simdjson::dom::array)>& each);

private:
    std::size_t skipSpace(std::size_t at) const;
    // Where the value that starts at `at` ends.
    std::size_t skipValue(std::size_t at) const;
    std::size_t skipString(std::size_t at) const;
    // The key at `at` (a string without escapes), and where its value starts.
    std::string_view key(std::size_t& at) const;
    void readTables(std::size_t at);
    void expect(std::size_t at, char c) const;

    std::string_view text_;
    std::map<std::string, Table, std::less<>> tables_;
    simdjson::dom::parser parser_;
};

} // namespace vellumora::core::devices
