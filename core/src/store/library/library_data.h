#pragma once

#include "core/store/database.h"

#include <optional>
#include <string>

namespace vellumora::core::store {

// The user data of the library as a whole: its change watermark and the reset.
class LibraryData
{
public:
    explicit LibraryData(Database& db) : db_(db) {}

    // An opaque text that changes with every write of user data ("<UTC time>#<sequence>"); none
    // while no user data was ever written to this file.
    std::optional<std::string> changeWatermark() const;
    // The same inside a caller's read, for a snapshot that holds more.
    static std::optional<std::string> changeWatermarkIn(SQLite::Database& connection);

    // Deletes every book, note and shelf, the game results and the operation log, in one
    // transaction. Settings, the identity and the links with other devices stay: they belong to
    // the installation, not to the catalogue; each link is brought level at its next sync
    // (devices/sync/link_level.h). Ids (of the log's entries too) are not reused afterwards.
    void wipe();

private:
    Database& db_;
};

} // namespace vellumora::core::store
