#pragma once

#include "core/crypto/identity_service.h"
#include "core/store/database.h"

#include <nlohmann/json.hpp>

namespace vellumora::core::http {

// The library configuration as GET /api/config answers it: the library row's settings, the
// library's name ("name" and "library_name"), its UUID and public keys. Answers never hold a
// token: "relay_write_token" is always null.
nlohmann::ordered_json libraryConfigJson(store::Database& db);

// The identity the library speaks with: this run's, else the newest one stored (a process that
// did not open the identity this run still shows the library's keys).
std::optional<crypto::PublicIdentity> libraryIdentity(store::Database& db);

} // namespace vellumora::core::http
