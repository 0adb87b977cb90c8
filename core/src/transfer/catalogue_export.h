#pragma once

#include "core/store/database.h"

#include <string>

namespace vellumora::core::transfer {

// Writes the whole catalogue as one UTF-8 JSON document (catalogue_document.h), from one
// snapshot of the database, row by row without building a JSON tree.
class CatalogueExport
{
public:
    static std::string write(store::Database& db);
};

} // namespace vellumora::core::transfer
