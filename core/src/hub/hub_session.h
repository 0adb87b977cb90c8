#pragma once

#include "core/hub/hub_client.h"
#include "core/hub/hub_registration_store.h"

#include <memory>
#include <optional>
#include <string>

namespace vellumora::core::hub {

// What one hub call works with: the database, the hub address that setHubUrlFfi gave, a client
// for it and this library's stored registration. Taken at the start of a call.
class HubSession
{
public:
    // Throws CoreError when the core has no database yet.
    static HubSession open();

    // The current registration with this hub; nothing without a hub address or a registration.
    std::optional<HubRegistration> registration() const;
    // The same, or CoreError saying that the library must register first.
    HubRegistration requireRegistration() const;

    // A hub address was given.
    bool hasHub() const { return hubUrl_.has_value(); }
    // Throw CoreError when no hub address was given.
    const std::string& hubUrl() const;
    const HubClient& client() const;

    HubRegistrationStore& registrations() { return store_; }
    store::Database& database() { return *db_; }

    // "/api/directory/nodes/<id>" with the id percent-encoded.
    static std::string nodePath(const std::string& nodeId);
    static const std::string kNodesPath;

private:
    HubSession(std::shared_ptr<store::Database> db, std::optional<std::string> hubUrl);

    std::shared_ptr<store::Database> db_;
    std::optional<std::string> hubUrl_;
    std::optional<HubClient> client_;
    HubRegistrationStore store_;
};

} // namespace vellumora::core::hub
