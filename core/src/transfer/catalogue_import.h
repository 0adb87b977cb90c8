#pragma once

#include "core/store/database.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace vellumora::core::transfer {

// The document was not a catalogue this database can take; nothing was changed.
class ImportRejected : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// A catalogue file larger than the local API takes as a request body (413 there too).
class ImportTooLarge : public ImportRejected
{
public:
    using ImportRejected::ImportRejected;
};

// Replaces the whole catalogue with the one of a document that CatalogueExport wrote, in one
// transaction: every catalogue table is emptied and refilled with the document's rows, ids
// included. The whole document is checked against this database's tables and columns, and every
// reference between rows is checked at the end; any fault leaves the catalogue as it was.
class CatalogueImport
{
public:
    // Rows written per table. Throws ImportRejected for a document that is not valid JSON, not a
    // catalogue document, or whose rows the tables refuse.
    static std::map<std::string, std::int64_t> replace(store::Database& db,
                                                       const std::string& document);
    // The largest document taken from a file: the local API's cap on a request body
    // (http/local_server.h), so that a restore by path takes what an upload would.
    static constexpr std::uint64_t kMaxDocumentBytes = 256u * 1024u * 1024u;
    // The document of a file that the user chose, for replace: throws ImportRejected unless
    // `file` is an absolute path to a regular file this process can read, and ImportTooLarge,
    // before reading, for a file (or the file a link leads to) over kMaxDocumentBytes. Read with
    // the room the parser needs after it, so that it is not copied once more.
    static std::string readFile(const std::filesystem::path& file);
    // The local API's body for a replace that wrote `counts`.
    static nlohmann::ordered_json replacedBody(const std::map<std::string, std::int64_t>& counts);
    // Adds the rows of the document's tables `tableNames` beside the ones this database holds,
    // each with a new id (list positions after the last one), in one transaction: every row or
    // none. Rows of these tables must not refer to other rows. Throws ImportRejected as replace.
    static std::map<std::string, std::int64_t> append(store::Database& db,
                                                      const std::string& document,
                                                      const std::vector<std::string>& tableNames);
    // The same inside a caller's write transaction, which the caller rolls back on a throw.
    static std::map<std::string, std::int64_t> appendIn(SQLite::Database& connection,
                                                        const std::string& document,
                                                        const std::vector<std::string>& tableNames);
};

} // namespace vellumora::core::transfer
