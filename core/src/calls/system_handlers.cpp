// The system family: opening the database, the hub address, the library name, the reset, the
// change watermark and its stream, and the search-source settings.

#include "core/abi/call_registry.h"
#include "core/account/full_reset.h"
#include "core/account/profile_settings.h"
#include "core/base/core_error.h"
#include "core/core_context.h"
#include "core/store/library/library_data.h"
#include "protocol/calls/system_calls.h"

using namespace vellumora;
using core::CoreContext;

VL_CORE_CALLS(system)
{
    registry.on<protocol::InitBackend>(
        [](const std::string& dbPath) { return CoreContext::instance().initBackend(dbPath); });

    registry.on<protocol::SetHubUrlFfi>(
        [](const std::string& url) { CoreContext::instance().setHubUrl(url); });

    registry.on<protocol::UpdateLibraryNameFfi>(
        [](const std::string& name) { CoreContext::instance().setLibraryName(name); });

    registry.on<protocol::ResetApp>(
        [] { return core::account::fullReset(*CoreContext::instance().database()); });

    registry.on<protocol::LatestUserDataChangeAtFfi>([] {
        auto db = CoreContext::instance().database();
        return core::store::LibraryData(*db).changeWatermark();
    });

    registry.onStream<protocol::SubscribeLibraryChanges>();

    registry.on<protocol::InstallationProfileGetSearchSettings>([] {
        return core::account::ProfileSettings(*CoreContext::instance().database()).searchSettings();
    });
}
