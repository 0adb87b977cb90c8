#pragma once

#include "core/store/database.h"
#include "protocol/records/system_records.h"

namespace vellumora::core::store {

// Which outside catalogues the book search asks, unless the installation's profile says otherwise
// (setting "search_sources": a JSON object of source name → bool). Google Books needs an API key,
// so it starts off.
protocol::CoreSearchSettings readSearchSettings(Database& db);

} // namespace vellumora::core::store
