#pragma once

#include "core/store/database.h"

#include <nlohmann/json.hpp>

#include <string_view>

namespace vellumora::core::transfer {

// Imports a book list file (CSV or text, or an xlsx workbook by its name) into the catalogue with
// the header rules of the application's own import (booklist/). Missing shelves of a workbook are
// created first, from one reading of the existing shelves; then every book is created in one
// write transaction, each row behind a savepoint, so a row that fails is rolled back alone, counted
// and reported while the others stay.
class BookListImport
{
public:
    struct Reply
    {
        int status = 200;
        nlohmann::ordered_json body;
    };

    // Never throws for the file's sake: an unusable file answers 400 (nothing to import), 413
    // (beyond the import's bounds) or 422 (not readable as a book list) with {"error"}, and
    // nothing is created. A book whose texts exceed the core's limits (store/text_limits.h) fails
    // alone, as any other refused row.
    static Reply run(store::Database& db, std::string_view fileName, std::string_view content);
};

} // namespace vellumora::core::transfer
