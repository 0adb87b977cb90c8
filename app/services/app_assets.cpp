#include "services/app_assets.h"

#include <QtGlobal>

// Q_INIT_RESOURCE must be used outside any namespace.
static void registerAssetsResource()
{
    Q_INIT_RESOURCE(assets);
    Q_INIT_RESOURCE(curated_lists);
}

namespace vellumora {

void ensureAppAssets()
{
    static const bool registered = (registerAssetsResource(), true);
    (void)registered;
}

} // namespace vellumora
