#pragma once

#include "core/store/database.h"

#include <filesystem>

namespace vellumora::core::relay {

// Network credentials (hub registration, relay mailbox, peers' relay tokens) are sealed with one
// key file beside the database, "<database name>-hub.key".
inline std::filesystem::path credentialKeyFile(const store::Database& db)
{
    const auto& file = db.file();
    return file.parent_path() / (file.stem().string() + "-hub.key");
}

} // namespace vellumora::core::relay
