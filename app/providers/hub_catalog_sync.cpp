/*
 * Forwards both calls to the provider that directory_ yields, asked for anew each time; the sync
 * runs detached.
 */
#include "providers/hub_catalog_sync.h"

#include "providers/hub_directory_provider.h"
#include "utils/async/detached.h"

namespace vellumora {

void DirectoryHubCatalogSync::markCatalogDirty()
{
    directory_().markCatalogDirty();
}

void DirectoryHubCatalogSync::syncCatalogIfDirty()
{
    runDetached(directory_().syncCatalogIfDirty());
}

} // namespace vellumora
