#pragma once

#include <SQLiteCpp/Database.h>

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace vellumora::core::devices {

// The rows of a library copied from another installation taken into this one: every synced table
// of the copy's catalogue document (transfer/catalogue_document.h), parents first, each row under
// its identity, with the references it holds turned into this library's rows of the identities
// they name, so that the copy's books come with their copies, notes, loans, shelves and
// collections. A row whose identity is here already is that row: it stays as it is. Inside the
// caller's transaction; throws ClonedRows::Refused for a document that cannot be taken whole.
class ClonedRows
{
public:
    class Refused : public std::runtime_error
    {
    public:
        using std::runtime_error::runtime_error;
    };

    // Answers how many rows were taken, by table (every synced table named, 0 for none).
    static std::map<std::string, std::int64_t> take(SQLite::Database& connection,
                                                    std::string_view document);
};

} // namespace vellumora::core::devices
