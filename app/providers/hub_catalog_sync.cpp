#include "providers/hub_catalog_sync.h"

#include "services/ffi_service.h"
#include "utils/detached.h"

#include <QDebug>

namespace vellumora {

void CoreHubCatalogSync::syncCatalogIfDirty()
{
    if (!dirty_)
        return;
    dirty_ = false;
    runDetached([]() -> QCoro::Task<void> {
        const std::int32_t published = co_await FfiService::instance().hubDirectorySyncCatalog();
        if (published < 0)
            qDebug().noquote() << "HubDirectoryProvider: catalogue sync failed";
    }());
}

} // namespace vellumora
