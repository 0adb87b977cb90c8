// The system family: opening the database, the hub address, the library name, the reset, the
// change watermark and the search-source settings.

#include "protocol/calls/system_calls.h"
#include "abi/call_registry.h"
#include "abi/core_error.h"
#include "core_context.h"
#include "store/library_data.h"
#include "store/settings_repository.h"

#include <nlohmann/json.hpp>

using namespace vellumora;
using core::CoreContext;

namespace {

// Which outside catalogues the book search asks, unless the installation's profile says otherwise
// (setting "search_sources": a JSON object of source name → bool). Google Books needs an API key,
// so it starts off.
protocol::CoreSearchSettings searchSettings()
{
    protocol::CoreSearchSettings settings;
    settings.enabledSources = {
        {"inventaire", true}, {"openlibrary", true}, {"bnf", true}, {"google_books", false}};
    auto db = CoreContext::instance().database();
    if (const auto stored = core::store::SettingsRepository(*db).get("search_sources")) {
        const auto parsed = nlohmann::json::parse(*stored, nullptr, false);
        if (parsed.is_object())
            for (const auto& [source, enabled] : parsed.items())
                if (enabled.is_boolean())
                    settings.enabledSources.set(source, enabled.get<bool>());
    }
    return settings;
}

} // namespace

VL_CORE_CALLS(system)
{
    registry.on<protocol::InitBackend>(
        [](const std::string& dbPath) { return CoreContext::instance().initBackend(dbPath); });

    registry.on<protocol::SetHubUrlFfi>(
        [](const std::string& url) { CoreContext::instance().setHubUrl(url); });

    registry.on<protocol::UpdateLibraryNameFfi>(
        [](const std::string& name) { CoreContext::instance().setLibraryName(name); });

    registry.on<protocol::ResetApp>([] {
        auto db = CoreContext::instance().database();
        core::store::LibraryData(*db).wipe();
        return std::string("Library reset: all books, notes and shelves were deleted");
    });

    registry.on<protocol::LatestUserDataChangeAtFfi>([] {
        auto db = CoreContext::instance().database();
        return core::store::LibraryData(*db).changeWatermark();
    });

    registry.on<protocol::InstallationProfileGetSearchSettings>([] { return searchSettings(); });
}
