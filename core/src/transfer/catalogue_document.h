#pragma once

namespace vellumora::core::transfer {

// The catalogue document that GET /api/export writes and POST /api/import reads back:
//
//   {"format": "vellumora-catalogue", "version": 1, "schema_version": 12,
//    "exported_at": "2024-05-01T09:30:00.125Z",
//    "tables": {"books": {"columns": ["id", "title", ...], "rows": [[1, "Dune", ...], ...]},
//               ...}}
//
// Every catalogue table (CatalogueTables) with every column, rows in id order. Values are JSON
// null, numbers and texts as stored; a stored blob is {"base64": text}.
struct CatalogueDocument
{
    static constexpr const char* kFormat = "vellumora-catalogue";
    static constexpr int kVersion = 1;
};

} // namespace vellumora::core::transfer
