#include "src/native/api/core_hub.h"

#include "src/native/call_frame.h"

namespace vellumora::native {

using namespace protocol;

QCoro::Task<std::int64_t> countClosedIncomingRequests()
{
    return callCore<CountClosedIncomingRequests>();
}

QCoro::Task<std::int64_t> countClosedOutgoingRequests()
{
    return callCore<CountClosedOutgoingRequests>();
}

QCoro::Task<std::uint64_t> deleteClosedIncomingRequests()
{
    return callCore<DeleteClosedIncomingRequests>();
}

QCoro::Task<std::uint64_t> deleteClosedOutgoingRequests()
{
    return callCore<DeleteClosedOutgoingRequests>();
}

QCoro::Task<void> hubDirectoryCancelBorrowRequest(std::int64_t requestId)
{
    co_await callCore<HubDirectoryCancelBorrowRequest>(requestId);
}

QCoro::Task<CoreHubBorrowRequest> hubDirectoryCreateBorrowRequest(const std::string& lenderNodeId,
                                                                  const std::string& isbn,
                                                                  const std::string& bookTitle)
{
    return callCore<HubDirectoryCreateBorrowRequest>(lenderNodeId, isbn, bookTitle);
}

QCoro::Task<std::vector<CoreHubBorrowRequest>> hubDirectoryIncomingBorrowRequests()
{
    return callCore<HubDirectoryIncomingBorrowRequests>();
}

QCoro::Task<std::vector<CoreHubBorrowRequest>> hubDirectoryOutgoingBorrowRequests()
{
    return callCore<HubDirectoryOutgoingBorrowRequests>();
}

QCoro::Task<CoreHubBorrowRequest>
hubDirectoryResolveBorrowRequest(std::int64_t requestId, const std::string& decision,
                                 std::optional<std::int32_t> loanDurationDays)
{
    return callCore<HubDirectoryResolveBorrowRequest>(requestId, decision, loanDurationDays);
}

QCoro::Task<std::optional<std::string>> hubDirectoryExportWriteToken()
{
    return callCore<HubDirectoryExportWriteToken>();
}

QCoro::Task<CoreHubFollow> hubDirectoryFollow(const std::string& nodeId)
{
    return callCore<HubDirectoryFollow>(nodeId);
}

QCoro::Task<std::vector<CoreCatalogEntry>> hubDirectoryGetCatalog(const std::string& nodeId)
{
    return callCore<HubDirectoryGetCatalog>(nodeId);
}

QCoro::Task<std::optional<CoreDirectoryConfig>> hubDirectoryGetConfig()
{
    return callCore<HubDirectoryGetConfig>();
}

QCoro::Task<CoreHubProfile> hubDirectoryGetProfile(const std::string& nodeId)
{
    return callCore<HubDirectoryGetProfile>(nodeId);
}

QCoro::Task<std::optional<std::string>> hubDirectoryGetRecoveryCode()
{
    return callCore<HubDirectoryGetRecoveryCode>();
}

QCoro::Task<void> hubDirectoryImportWriteToken(std::string nodeId, std::string writeToken)
{
    co_await callCore<HubDirectoryImportWriteToken>(std::move(nodeId), std::move(writeToken));
}

QCoro::Task<std::vector<CoreHubProfile>> hubDirectoryList(std::int64_t limit, std::int64_t offset,
                                                          const std::optional<std::string>& country,
                                                          const std::optional<std::string>& search,
                                                          const std::optional<std::int64_t>& cityId)
{
    return callCore<HubDirectoryList>(limit, offset, country, search, cityId);
}

QCoro::Task<std::vector<CoreHubFollow>> hubDirectoryListFollowers()
{
    return callCore<HubDirectoryListFollowers>();
}

QCoro::Task<std::vector<CoreHubFollow>> hubDirectoryListFollowing()
{
    return callCore<HubDirectoryListFollowing>();
}

QCoro::Task<std::vector<CoreHubFollow>> hubDirectoryPendingRequests()
{
    return callCore<HubDirectoryPendingRequests>();
}

QCoro::Task<void> hubDirectoryPurgeConfig()
{
    co_await callCore<HubDirectoryPurgeConfig>();
}

QCoro::Task<CoreDirectoryConfig> hubDirectoryRecover(const std::string& nodeId,
                                                     const std::string& recoveryCode)
{
    return callCore<HubDirectoryRecover>(nodeId, recoveryCode);
}

QCoro::Task<CoreDirectoryConfig> hubDirectoryRegister(const CoreRegisterParams& params)
{
    return callCore<HubDirectoryRegister>(params);
}

QCoro::Task<CoreHubFollow>
hubDirectoryResolveFollow(std::int64_t followId, const std::string& decision,
                          const std::optional<std::string>& sealedContact)
{
    return callCore<HubDirectoryResolveFollow>(followId, decision, sealedContact);
}

QCoro::Task<std::int32_t> hubDirectorySyncCatalog()
{
    return callCore<HubDirectorySyncCatalog>();
}

QCoro::Task<std::int32_t> hubDirectorySyncContacts(const std::vector<std::int64_t>& followIds,
                                                   const std::vector<std::string>& sealedContacts)
{
    return callCore<HubDirectorySyncContacts>(followIds, sealedContacts);
}

QCoro::Task<void> hubDirectoryUnfollow(std::string nodeId)
{
    co_await callCore<HubDirectoryUnfollow>(std::move(nodeId));
}

} // namespace vellumora::native
