#pragma once

#include "core/store/database.h"

#include <cstdint>
#include <string>

namespace vellumora::core::transfer {

// Writes the whole catalogue as one UTF-8 JSON document (catalogue_document.h), from one
// snapshot of the database, row by row without building a JSON tree. A table of `splitRows` rows
// or more, keyed by its row number, is read by several connections at once, a range of keys each
// (formatting the rows is most of the time a large library's export takes); the document is the
// same.
class CatalogueExport
{
public:
    static constexpr std::int64_t kSplitRows = 20'000;

    static std::string write(store::Database& db, std::int64_t splitRows = kSplitRows);
};

} // namespace vellumora::core::transfer
