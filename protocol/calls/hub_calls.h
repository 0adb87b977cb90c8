#pragma once

#include "protocol/call.h"
#include "protocol/records/hub_records.h"

namespace vellumora::protocol {

// The hub directory: this library's registration, the directory pages, profiles, catalogues,
// follows and sealed contacts.
struct HubDirectoryExportWriteToken
    : Call<CallId::hubDirectoryExportWriteToken, std::optional<std::string>>
{
};
struct HubDirectoryFollow : Call<CallId::hubDirectoryFollow, CoreHubFollow, std::string /*nodeId*/>
{
};
struct HubDirectoryGetCatalog
    : Call<CallId::hubDirectoryGetCatalog, std::vector<CoreCatalogEntry>, std::string /*nodeId*/>
{
};
struct HubDirectoryGetConfig
    : Call<CallId::hubDirectoryGetConfig, std::optional<CoreDirectoryConfig>>
{
};
struct HubDirectoryGetProfile
    : Call<CallId::hubDirectoryGetProfile, CoreHubProfile, std::string /*nodeId*/>
{
};
struct HubDirectoryGetRecoveryCode
    : Call<CallId::hubDirectoryGetRecoveryCode, std::optional<std::string>>
{
};
struct HubDirectoryImportWriteToken : Call<CallId::hubDirectoryImportWriteToken, Unit,
                                           std::string /*nodeId*/, std::string /*writeToken*/>
{
};
struct HubDirectoryList
    : Call<CallId::hubDirectoryList, std::vector<CoreHubProfile>, std::int64_t /*limit*/,
           std::int64_t /*offset*/, std::optional<std::string> /*country*/,
           std::optional<std::string> /*search*/, std::optional<std::int64_t> /*cityId*/>
{
};
struct HubDirectoryListFollowers
    : Call<CallId::hubDirectoryListFollowers, std::vector<CoreHubFollow>>
{
};
struct HubDirectoryListFollowing
    : Call<CallId::hubDirectoryListFollowing, std::vector<CoreHubFollow>>
{
};
struct HubDirectoryPendingRequests
    : Call<CallId::hubDirectoryPendingRequests, std::vector<CoreHubFollow>>
{
};
struct HubDirectoryPurgeConfig : Call<CallId::hubDirectoryPurgeConfig, Unit>
{
};
struct HubDirectoryRecover : Call<CallId::hubDirectoryRecover, CoreDirectoryConfig,
                                  std::string /*nodeId*/, std::string /*recoveryCode*/>
{
};
struct HubDirectoryRegister
    : Call<CallId::hubDirectoryRegister, CoreDirectoryConfig, CoreRegisterParams>
{
};
// decision: "approve", "reject" or "block"
struct HubDirectoryResolveFollow
    : Call<CallId::hubDirectoryResolveFollow, CoreHubFollow, std::int64_t /*followId*/,
           std::string /*decision*/, std::optional<std::string> /*sealedContact*/>
{
};
struct HubDirectorySyncCatalog : Call<CallId::hubDirectorySyncCatalog, std::int32_t>
{
};
// Two lists of equal length, in the same order.
struct HubDirectorySyncContacts
    : Call<CallId::hubDirectorySyncContacts, std::int32_t, std::vector<std::int64_t> /*followIds*/,
           std::vector<std::string> /*sealedContacts*/>
{
};
struct HubDirectoryUnfollow : Call<CallId::hubDirectoryUnfollow, Unit, std::string /*nodeId*/>
{
};

// Borrow requests between libraries of the directory.
struct CountClosedIncomingRequests : Call<CallId::countClosedIncomingRequests, std::int64_t>
{
};
struct CountClosedOutgoingRequests : Call<CallId::countClosedOutgoingRequests, std::int64_t>
{
};
struct DeleteClosedIncomingRequests : Call<CallId::deleteClosedIncomingRequests, std::uint64_t>
{
};
struct DeleteClosedOutgoingRequests : Call<CallId::deleteClosedOutgoingRequests, std::uint64_t>
{
};
struct HubDirectoryCancelBorrowRequest
    : Call<CallId::hubDirectoryCancelBorrowRequest, Unit, std::int64_t /*requestId*/>
{
};
struct HubDirectoryCreateBorrowRequest
    : Call<CallId::hubDirectoryCreateBorrowRequest, CoreHubBorrowRequest,
           std::string /*lenderNodeId*/, std::string /*isbn*/, std::string /*bookTitle*/>
{
};
struct HubDirectoryIncomingBorrowRequests
    : Call<CallId::hubDirectoryIncomingBorrowRequests, std::vector<CoreHubBorrowRequest>>
{
};
struct HubDirectoryOutgoingBorrowRequests
    : Call<CallId::hubDirectoryOutgoingBorrowRequests, std::vector<CoreHubBorrowRequest>>
{
};
// decision: "accept" or "reject"; an acceptance lends for loanDurationDays (none: the loan card's
// default duration)
struct HubDirectoryResolveBorrowRequest
    : Call<CallId::hubDirectoryResolveBorrowRequest, CoreHubBorrowRequest,
           std::int64_t /*requestId*/, std::string /*decision*/,
           std::optional<std::int32_t> /*loanDurationDays*/>
{
};

} // namespace vellumora::protocol
