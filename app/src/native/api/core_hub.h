#pragma once

// The hub directory and hub borrow request calls of the core. Arguments are in wire order; every
// call fails at once with NativeStateError before NativeLib::init(), and an error reply fails it
// with the core's text (CoreErrorReply). A refusal of the hub reads "Hub error <status>: …"
// ("Hub error 401:" for refused credentials, "Hub error 404" for an unknown node).

#include "protocol/calls/hub_calls.h"

#include <QCoro/QCoroTask>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vellumora::native {

// Borrow requests.
QCoro::Task<std::int64_t> countClosedIncomingRequests();
QCoro::Task<std::int64_t> countClosedOutgoingRequests();
// Answer how many were deleted: the same requests the counts give.
QCoro::Task<std::uint64_t> deleteClosedIncomingRequests();
QCoro::Task<std::uint64_t> deleteClosedOutgoingRequests();
QCoro::Task<void> hubDirectoryCancelBorrowRequest(std::int64_t requestId);
// The title may be empty.
QCoro::Task<protocol::CoreHubBorrowRequest>
hubDirectoryCreateBorrowRequest(const std::string& lenderNodeId, const std::string& isbn,
                                const std::string& bookTitle);
QCoro::Task<std::vector<protocol::CoreHubBorrowRequest>> hubDirectoryIncomingBorrowRequests();
QCoro::Task<std::vector<protocol::CoreHubBorrowRequest>> hubDirectoryOutgoingBorrowRequests();
// decision: "accept" or "reject"; an acceptance lends for `loanDurationDays` (the loan card's
// default without it)
QCoro::Task<protocol::CoreHubBorrowRequest>
hubDirectoryResolveBorrowRequest(std::int64_t requestId, const std::string& decision,
                                 std::optional<std::int32_t> loanDurationDays = {});

// The directory and this library's registration.
// The write token of the current registration; none without one.
QCoro::Task<std::optional<std::string>> hubDirectoryExportWriteToken();
QCoro::Task<protocol::CoreHubFollow> hubDirectoryFollow(const std::string& nodeId);
QCoro::Task<std::vector<protocol::CoreCatalogEntry>>
hubDirectoryGetCatalog(const std::string& nodeId);
// None when this library has no registration.
QCoro::Task<std::optional<protocol::CoreDirectoryConfig>> hubDirectoryGetConfig();
QCoro::Task<protocol::CoreHubProfile> hubDirectoryGetProfile(const std::string& nodeId);
QCoro::Task<std::optional<std::string>> hubDirectoryGetRecoveryCode();
QCoro::Task<void> hubDirectoryImportWriteToken(std::string nodeId, std::string writeToken);
QCoro::Task<std::vector<protocol::CoreHubProfile>>
hubDirectoryList(std::int64_t limit, std::int64_t offset, const std::optional<std::string>& country,
                 const std::optional<std::string>& search,
                 const std::optional<std::int64_t>& cityId);
QCoro::Task<std::vector<protocol::CoreHubFollow>> hubDirectoryListFollowers();
QCoro::Task<std::vector<protocol::CoreHubFollow>> hubDirectoryListFollowing();
QCoro::Task<std::vector<protocol::CoreHubFollow>> hubDirectoryPendingRequests();
QCoro::Task<void> hubDirectoryPurgeConfig();
QCoro::Task<protocol::CoreDirectoryConfig> hubDirectoryRecover(const std::string& nodeId,
                                                               const std::string& recoveryCode);
// Creates the registration or updates it with the complete record.
QCoro::Task<protocol::CoreDirectoryConfig>
hubDirectoryRegister(const protocol::CoreRegisterParams& params);
// decision: "approve", "reject" or "block"; the sealed contact only with "approve".
QCoro::Task<protocol::CoreHubFollow>
hubDirectoryResolveFollow(std::int64_t followId, const std::string& decision,
                          const std::optional<std::string>& sealedContact);
// The number of ISBNs published.
QCoro::Task<std::int32_t> hubDirectorySyncCatalog();
// Two lists of equal length, in the same order.
QCoro::Task<std::int32_t> hubDirectorySyncContacts(const std::vector<std::int64_t>& followIds,
                                                   const std::vector<std::string>& sealedContacts);
QCoro::Task<void> hubDirectoryUnfollow(std::string nodeId);

} // namespace vellumora::native
