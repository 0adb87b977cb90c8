/*
 * Takes one installation's database handle and, when the process-wide context has an identity, its
 * keys; requireKeys() turns their absence into a CoreError.
 */
#include "core/devices/local_installation.h"

#include "core/base/core_error.h"
#include "core/core_context.h"

namespace vellumora::core::devices {

LocalInstallation LocalInstallation::current()
{
    auto& context = CoreContext::instance();
    LocalInstallation installation;
    installation.database = context.database();
    if (auto identity = context.identity())
        installation.keys.emplace(installation.database, context.identityKeyPath(),
                                  std::move(*identity));
    return installation;
}

// The reference points into this object, so it must not outlive the LocalInstallation it came
// from.
const DeviceKeys& LocalInstallation::requireKeys() const
{
    if (!keys)
        throw CoreError("This library has no identity yet: call initIdentityFfi first");
    return *keys;
}

} // namespace vellumora::core::devices
