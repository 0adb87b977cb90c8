#pragma once

#include "core/hub/hub_session.h"
#include "protocol/records/hub_records.h"

#include <optional>
#include <string>

namespace vellumora::core::hub {

// The life of this library's registration: none → registered by registering, adopting a write
// token or recovering with the recovery code; registered → none by purging. Changes run one at a
// time, so that overlapping calls never create two registrations.
//
// The hub keeps a node id for the registration that holds it: registering an id that is taken
// answers 409 node_id_taken. When this library has no registration (after a purge whose write
// token the hub no longer accepted, or on an installation that lost its credentials), a fresh
// registration therefore takes the next free successor id "<id>-r1", "<id>-r2"…; adopting a write
// token and recovering, which the application does with the library UUID, look for the
// registration among the same successors.
class HubRegistrationService
{
public:
    explicit HubRegistrationService(HubSession& session) : session_(session) {}

    // Creates the registration, or updates the current one with the complete record (under the
    // current registration's node id). An update the hub answers 404 (the node is gone from the
    // hub) registers afresh.
    protocol::CoreDirectoryConfig registerLibrary(const protocol::CoreRegisterParams& params);
    // Takes the registration of `nodeId` over with its recovery code; the hub issues a new write
    // token.
    protocol::CoreDirectoryConfig recover(const std::string& nodeId,
                                          const std::string& recoveryCode);
    // Adopts the registration that `writeToken` belongs to.
    void importWriteToken(const std::string& nodeId, const std::string& writeToken);
    // Deletes the node on the hub and forgets the registration. A hub that no longer accepts the
    // write token (401) or no longer knows the node (404) still lets the registration be
    // forgotten; an unreachable hub keeps it (nothing was purged).
    void purge();

    std::optional<protocol::CoreDirectoryConfig> config() const;
    std::optional<std::string> exportWriteToken() const;
    std::optional<std::string> recoveryCode() const;

    // "<base>-rN" successors of a node id, `base` being the id without such a suffix.
    static std::vector<std::string> successorIds(const std::string& nodeId);

private:
    // Tries `attempt` on `nodeId`, then on its successors while they exist; answers the first
    // success. A refusal of the given id itself (401) is the error reported when none succeeds.
    template <class F> auto onNodeOrSuccessor(const std::string& nodeId, F&& attempt);

    // Stores the registration that the hub's `config` answer describes.
    HubRegistration adopt(const Json& config, SecretText token,
                          std::optional<SecretText> recoveryCode);

    HubSession& session_;
};

} // namespace vellumora::core::hub
