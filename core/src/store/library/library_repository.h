#pragma once

#include "core/store/database.h"

#include <cstdint>
#include <optional>
#include <string>

namespace vellumora::core::store {

// The library row of this installation and its configuration.
struct LibraryRecord
{
    std::int64_t id = 0;
    std::string name;
    std::optional<std::string> description;
    std::string profileType = "individual";
    std::optional<std::string> theme;
    std::optional<double> latitude;
    std::optional<double> longitude;
    bool shareLocation = false;
    bool showBorrowedBooks = true;
};

// A change of the configuration: every field left empty keeps its stored value.
struct LibraryChange
{
    std::optional<std::string> name;
    std::optional<std::string> description;
    std::optional<std::string> profileType;
    std::optional<std::string> theme;
    std::optional<double> latitude;
    std::optional<double> longitude;
    std::optional<bool> shareLocation;
    std::optional<bool> showBorrowedBooks;
};

// The installation's library row ("libraries"): the first-run set-up creates it, later set-ups and
// configuration changes update the same row. The row's name and the installation's library name
// setting (CoreContext::libraryName) are written together.
class LibraryRepository
{
public:
    explicit LibraryRepository(Database& db) : db_(db) {}

    // The library row, or nothing before the first set-up.
    std::optional<LibraryRecord> current() const;
    // Applies `change` to the library row, creating it first when there is none (a new row takes
    // the change's name, else the library name setting, else "My Library").
    LibraryRecord apply(const LibraryChange& change);

private:
    Database& db_;
};

} // namespace vellumora::core::store
