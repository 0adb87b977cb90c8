// The hub directory family: this library's registration (kept across runs, at most one), the
// directory pages, profiles, catalogues, follows and sealed contacts, against the hub whose
// address setHubUrlFfi gave. A refusal of the hub reads "Hub error <status>: <text>".

#include "core/abi/call_registry.h"
#include "core/hub/hub_directory.h"
#include "core/hub/hub_registration_service.h"
#include "protocol/calls/hub_calls.h"

using namespace vellumora;
using core::hub::HubDirectory;
using core::hub::HubRegistrationService;
using core::hub::HubSession;

VL_CORE_CALLS(hub_directory)
{
    registry.on<protocol::HubDirectoryRegister>([](const protocol::CoreRegisterParams& params) {
        auto session = HubSession::open();
        return HubRegistrationService(session).registerLibrary(params);
    });
    registry.on<protocol::HubDirectoryRecover>(
        [](const std::string& nodeId, const std::string& recoveryCode) {
            auto session = HubSession::open();
            return HubRegistrationService(session).recover(nodeId, recoveryCode);
        });
    registry.on<protocol::HubDirectoryImportWriteToken>(
        [](const std::string& nodeId, const std::string& writeToken) {
            auto session = HubSession::open();
            HubRegistrationService(session).importWriteToken(nodeId, writeToken);
        });
    registry.on<protocol::HubDirectoryPurgeConfig>([] {
        auto session = HubSession::open();
        HubRegistrationService(session).purge();
    });
    registry.on<protocol::HubDirectoryGetConfig>([] {
        auto session = HubSession::open();
        return HubRegistrationService(session).config();
    });
    registry.on<protocol::HubDirectoryExportWriteToken>([] {
        auto session = HubSession::open();
        return HubRegistrationService(session).exportWriteToken();
    });
    registry.on<protocol::HubDirectoryGetRecoveryCode>([] {
        auto session = HubSession::open();
        return HubRegistrationService(session).recoveryCode();
    });

    registry.on<protocol::HubDirectoryList>(
        [](std::int64_t limit, std::int64_t offset, const std::optional<std::string>& country,
           const std::optional<std::string>& search, const std::optional<std::int64_t>& cityId) {
            auto session = HubSession::open();
            return HubDirectory(session).list(limit, offset, country, search, cityId);
        });
    registry.on<protocol::HubDirectoryGetProfile>([](const std::string& nodeId) {
        auto session = HubSession::open();
        return HubDirectory(session).profile(nodeId);
    });
    registry.on<protocol::HubDirectoryGetCatalog>([](const std::string& nodeId) {
        auto session = HubSession::open();
        return HubDirectory(session).catalog(nodeId);
    });
    registry.on<protocol::HubDirectorySyncCatalog>([] {
        auto session = HubSession::open();
        return HubDirectory(session).syncCatalog();
    });

    registry.on<protocol::HubDirectoryFollow>([](const std::string& nodeId) {
        auto session = HubSession::open();
        return HubDirectory(session).follow(nodeId);
    });
    registry.on<protocol::HubDirectoryUnfollow>([](const std::string& nodeId) {
        auto session = HubSession::open();
        HubDirectory(session).unfollow(nodeId);
    });
    registry.on<protocol::HubDirectoryListFollowers>([] {
        auto session = HubSession::open();
        return HubDirectory(session).followers();
    });
    registry.on<protocol::HubDirectoryListFollowing>([] {
        auto session = HubSession::open();
        return HubDirectory(session).following();
    });
    registry.on<protocol::HubDirectoryPendingRequests>([] {
        auto session = HubSession::open();
        return HubDirectory(session).pendingRequests();
    });
    registry.on<protocol::HubDirectoryResolveFollow>(
        [](std::int64_t followId, const std::string& decision,
           const std::optional<std::string>& sealedContact) {
            auto session = HubSession::open();
            return HubDirectory(session).resolveFollow(followId, decision, sealedContact);
        });
    registry.on<protocol::HubDirectorySyncContacts>(
        [](const std::vector<std::int64_t>& followIds,
           const std::vector<std::string>& sealedContacts) {
            auto session = HubSession::open();
            return HubDirectory(session).syncContacts(followIds, sealedContacts);
        });
}
