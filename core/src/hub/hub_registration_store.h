#pragma once

#include "core/hub/hub_credential_vault.h"
#include "core/store/database.h"
#include "protocol/records/hub_records.h"

#include <optional>
#include <string>

namespace vellumora::core::hub {

// This library's registration in the hub directory as the core keeps it across runs.
struct HubRegistration
{
    std::string hubUrl; // the hub that issued the credentials; they go to no other
    protocol::CoreDirectoryConfig config;
    SecretText writeToken;
    std::optional<SecretText> recoveryCode; // unknown after adopting a write token alone
};

// The one registration row (table hub_registration), credentials sealed by HubCredentialVault.
class HubRegistrationStore
{
public:
    HubRegistrationStore(store::Database& db, std::filesystem::path keyFile)
        : db_(db), vault_(std::move(keyFile))
    {
    }

    // The registration with the hub at `hubUrl`. Nothing when there is none, when the stored one
    // belongs to another hub, or when its write token can no longer be opened (the key file is
    // gone or does not match): such a registration is unusable, and the application adopts its
    // backed-up write token again.
    std::optional<HubRegistration> load(const std::string& hubUrl) const;
    // Replaces whatever was stored.
    void save(const HubRegistration& registration);
    void clear();

private:
    static std::string context(const std::string& hubUrl, const std::string& nodeId,
                               const char* kind);

    store::Database& db_;
    HubCredentialVault vault_;
};

} // namespace vellumora::core::hub
