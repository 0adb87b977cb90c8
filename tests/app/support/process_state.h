#pragma once

// The data layer keeps some state per process (the facade and the credential store in use, the
// server state of the API client, the retry probe, preferences, translation and environment
// tables, the outside catalogues' addresses, the avatar image service, the platform seams tests
// replace). Fixtures put all of it back in one place, so that no test sees what an earlier one
// left behind and a new kind of such state needs one line here.

#include "app/support/catalogue_environment.h"
#include "models/gamification/avatar_config.h"
#include "platform/connectivity/connectivity.h"
#include "platform/discovery/peer_network.h"
#include "platform/share_sheet.h"
#include "platform/url_launcher.h"
#include "services/api/api_service.h"
#include "services/auth_service.h"
#include "services/bridge/ffi_service.h"
#include "services/env_config.h"
#include "services/http/retry_interceptor.h"
#include "services/preference_store.h"
#include "services/translation_service.h"

namespace vellumora::testing {

inline void resetProcessState()
{
    ApiService::setClockForTests(nullptr);
    ApiService::resetServerStateForTests();
    RetryInterceptor::resetForTests();
    FfiService::replaceInstanceForTests(nullptr);
    AuthService::resetForTests();
    AvatarConfig::setImageServiceBaseUrl(
        QString::fromLatin1(AvatarConfig::kDefaultImageServiceBaseUrl));
    PreferenceStore::resetInstance();
    TranslationService::reset();
    EnvConfig::reset();
    CatalogueEnvironment::restore();
    Connectivity::replaceInstanceForTests(nullptr);
    PeerNetwork::replaceInstanceForTests(nullptr);
    ShareSheet::replaceInstanceForTests(nullptr);
    UrlLauncher::replaceInstanceForTests(nullptr);
}

// Resets the process-wide state when made and again when it goes away.
class ProcessStateGuard
{
public:
    ProcessStateGuard() { resetProcessState(); }
    ~ProcessStateGuard() { resetProcessState(); }
    ProcessStateGuard(const ProcessStateGuard&) = delete;
    ProcessStateGuard& operator=(const ProcessStateGuard&) = delete;
};

} // namespace vellumora::testing
