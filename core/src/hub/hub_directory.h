#pragma once

#include "core/hub/hub_session.h"
#include "protocol/records/hub_records.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vellumora::core::hub {

// The directory as this library sees it: pages of profiles, one profile, published catalogues,
// follows and sealed contacts, and the publication of the own catalogue. Reads of what belongs to
// this library (its follows) answer empty lists while it has no registration; changes need one.
class HubDirectory
{
public:
    explicit HubDirectory(HubSession& session) : session_(session) {}

    std::vector<protocol::CoreHubProfile> list(std::int64_t limit, std::int64_t offset,
                                               const std::optional<std::string>& country,
                                               const std::optional<std::string>& search,
                                               const std::optional<std::int64_t>& cityId);
    protocol::CoreHubProfile profile(const std::string& nodeId);
    // Counted as a view of this library when it is registered.
    std::vector<protocol::CoreCatalogEntry> catalog(const std::string& nodeId);

    protocol::CoreHubFollow follow(const std::string& nodeId);
    void unfollow(const std::string& nodeId);
    std::vector<protocol::CoreHubFollow> followers();
    std::vector<protocol::CoreHubFollow> following();
    std::vector<protocol::CoreHubFollow> pendingRequests();
    protocol::CoreHubFollow resolveFollow(std::int64_t followId, const std::string& decision,
                                          const std::optional<std::string>& sealedContact);
    // Replaces the contact texts sealed for active followers; answers how many the hub updated.
    std::int32_t syncContacts(const std::vector<std::int64_t>& followIds,
                              const std::vector<std::string>& sealedContacts);

    // Publishes the own catalogue (see OwnCatalog); answers the number of ISBNs published.
    std::int32_t syncCatalog();

private:
    std::vector<protocol::CoreHubFollow> followList(const char* segment);

    HubSession& session_;
};

} // namespace vellumora::core::hub
