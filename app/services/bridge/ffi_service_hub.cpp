// The hub directory and hub borrow request methods of FfiService. They hand the core's records
// through unchanged: the directory client builds its models from them.

#include "services/bridge/ffi_service.h"
#include "services/bridge/ffi_service_policy.h"
#include "services/bridge/ffi_wire_values.h"
#include "src/native/api/core_hub.h"

namespace vellumora {

using namespace ffi_policy;
using ffi_wire::qtext;
using ffi_wire::signedCount;
using ffi_wire::text;
using protocol::CoreCatalogEntry;
using protocol::CoreDirectoryConfig;
using protocol::CoreHubBorrowRequest;
using protocol::CoreHubFollow;
using protocol::CoreHubProfile;

namespace {

// An optional wire text as an optional Qt text, as one function to hand on.
constexpr auto optionalQText =
    static_cast<std::optional<QString> (*)(const std::optional<std::string>&)>(&qtext);

// For the writes whose caller only learns whether they went through.
QCoro::Task<bool> succeeded(QCoro::Task<void> call)
{
    // If the awaited call fails, its exception leaves here and the line below is not reached.
    // Inside withFallback that becomes the fallback false, so true means the core call finished.
    // The task is taken by value so that this coroutine's frame owns it while waiting.
    co_await std::move(call);
    co_return true;
}

// Lets a call that yields a plain record be used with std::nullopt as its fallback. withFallback
// takes the fallback's type from the converter's result, so without this wrapper it would expect a
// whole record there.
template <class T> std::optional<T> present(T value)
{
    return std::optional<T>(std::move(value));
}

} // namespace

// --- Hub directory ---

QCoro::Task<std::optional<QString>> FfiService::hubDirectoryExportWriteToken()
{
    // std::nullopt has two sources here: the core answered without a token, or the call failed.
    // Only a failure leaves a log line.
    return withFallback(
        "hubDirectoryExportWriteToken", std::nullopt,
        [] { return native::hubDirectoryExportWriteToken(); }, optionalQText);
}

QCoro::Task<CoreHubFollow> FfiService::hubDirectoryFollow(QString nodeId)
{
    return rethrowing("hubDirectoryFollow",
                      [=] { return native::hubDirectoryFollow(text(nodeId)); });
}

QCoro::Task<std::vector<CoreCatalogEntry>> FfiService::hubDirectoryGetCatalog(QString nodeId)
{
    return withFallback("hubDirectoryGetCatalog", {},
                        [=] { return native::hubDirectoryGetCatalog(text(nodeId)); });
}

QCoro::Task<std::optional<CoreDirectoryConfig>> FfiService::hubDirectoryGetConfig()
{
    // The core already yields an optional, so no converter is needed. An empty answer may mean
    // that there is no configuration or that reading it failed.
    return withFallback("hubDirectoryGetConfig", std::nullopt,
                        [] { return native::hubDirectoryGetConfig(); });
}

QCoro::Task<std::optional<CoreHubProfile>> FfiService::hubDirectoryGetProfile(QString nodeId)
{
    // The core yields a plain profile and present wraps it, so an empty answer here always means
    // that the call or its conversion failed.
    return withFallback(
        "hubDirectoryGetProfile", std::nullopt,
        [=] { return native::hubDirectoryGetProfile(text(nodeId)); }, &present<CoreHubProfile>);
}

QCoro::Task<std::optional<QString>> FfiService::hubDirectoryGetRecoveryCode()
{
    return withFallback(
        "hubDirectoryGetRecoveryCode", std::nullopt,
        [] { return native::hubDirectoryGetRecoveryCode(); }, optionalQText);
}

QCoro::Task<bool> FfiService::hubDirectoryImportWriteToken(QString nodeId, QString writeToken)
{
    return withFallback("hubDirectoryImportWriteToken", false, [=] {
        // The import yields no value, so succeeded supplies the true. The texts are built inside
        // the guard as well, so an error there also answers false.
        return succeeded(native::hubDirectoryImportWriteToken(text(nodeId), text(writeToken)));
    });
}

QCoro::Task<std::vector<CoreHubProfile>>
FfiService::hubDirectoryList(std::optional<std::int64_t> cityId, std::int64_t limit,
                             std::int64_t offset, std::optional<QString> country,
                             std::optional<QString> search)
{
    return withFallback("hubDirectoryList", {}, [=] {
        // The core takes the city last, though it comes first in this method. Limit and offset go
        // on as 64-bit numbers with no range check here.
        return native::hubDirectoryList(limit, offset, text(country), text(search), cityId);
    });
}

QCoro::Task<std::vector<CoreHubProfile>>
FfiService::hubDirectoryPage(std::optional<std::int64_t> cityId, std::int64_t limit,
                             std::int64_t offset, std::optional<QString> country,
                             std::optional<QString> search)
{
    // Makes the same core call as hubDirectoryList and logs under the same name, but raises the
    // failure. A caller that pages through the directory can thus tell a failed page from an empty
    // one, which hubDirectoryList does not allow.
    return rethrowing("hubDirectoryList", [=] {
        return native::hubDirectoryList(limit, offset, text(country), text(search), cityId);
    });
}

QCoro::Task<std::vector<CoreHubFollow>> FfiService::hubDirectoryListFollowers()
{
    return withFallback("hubDirectoryListFollowers", {},
                        [] { return native::hubDirectoryListFollowers(); });
}

QCoro::Task<std::vector<CoreHubFollow>> FfiService::hubDirectoryListFollowing()
{
    return withFallback("hubDirectoryListFollowing", {},
                        [] { return native::hubDirectoryListFollowing(); });
}

QCoro::Task<std::vector<CoreHubFollow>> FfiService::hubDirectoryPendingRequests()
{
    return withFallback("hubDirectoryPendingRequests", {},
                        [] { return native::hubDirectoryPendingRequests(); });
}

QCoro::Task<bool> FfiService::hubDirectoryPurgeConfig()
{
    return withFallback("hubDirectoryPurgeConfig", false,
                        [] { return succeeded(native::hubDirectoryPurgeConfig()); });
}

QCoro::Task<CoreDirectoryConfig> FfiService::hubDirectoryRecover(QString nodeId,
                                                                 QString recoveryCode)
{
    return rethrowing("hubDirectoryRecover", [=] {
        return native::hubDirectoryRecover(text(nodeId), text(recoveryCode));
    });
}

QCoro::Task<CoreDirectoryConfig>
FfiService::hubDirectoryRegister(protocol::CoreRegisterParams params)
{
    // The parameters are moved into the lambda, not copied. The helper keeps the lambda in its
    // coroutine frame until the call has finished, so they stay alive for the whole registration.
    return rethrowing("hubDirectoryRegister", [params = std::move(params)] {
        return native::hubDirectoryRegister(params);
    });
}

QCoro::Task<std::optional<CoreHubFollow>>
FfiService::hubDirectoryResolveFollow(std::int64_t followId, QString decision,
                                      std::optional<QString> sealedContact)
{
    // An empty answer means failure, since present wraps each record the core returns. The
    // decision text is not checked here, and a contact that was not given is not replaced by a
    // default.
    return withFallback(
        "hubDirectoryResolveFollow", std::nullopt,
        [=] {
            return native::hubDirectoryResolveFollow(followId, text(decision), text(sealedContact));
        },
        &present<CoreHubFollow>);
}

QCoro::Task<std::int32_t> FfiService::hubDirectorySyncCatalog()
{
    // The fallback is -1 and not 0, so a caller can tell a failed sync from one that answered 0.
    // Test for a negative value before using the result as a number.
    return withFallback("hubDirectorySyncCatalog", -1,
                        [] { return native::hubDirectorySyncCatalog(); });
}

QCoro::Task<std::int32_t> FfiService::hubDirectorySyncContacts(QList<std::int64_t> followIds,
                                                               QStringList sealedContacts)
{
    // No log line is written and no fallback is given, so the caller has to handle the error
    // itself. Both lists are moved into the lambda and reach the core in the order and length they
    // came in.
    return unhandled(
        [followIds = std::move(followIds), sealedContacts = std::move(sealedContacts)] {
            std::vector<std::string> sealed;
            sealed.reserve(static_cast<std::size_t>(sealedContacts.size()));
            for (const QString& contact : sealedContacts)
                sealed.push_back(text(contact));
            return native::hubDirectorySyncContacts({followIds.begin(), followIds.end()}, sealed);
        });
}

QCoro::Task<bool> FfiService::hubDirectoryUnfollow(QString nodeId)
{
    return withFallback("hubDirectoryUnfollow", false,
                        [=] { return succeeded(native::hubDirectoryUnfollow(text(nodeId))); });
}

// --- Hub borrow requests ---

QCoro::Task<std::int64_t> FfiService::countClosedIncomingRequests()
{
    // The core's count already has the 64-bit type this method returns, so it passes without a
    // converter. A failure reads as 0, the same as having no closed requests.
    return withFallback("countClosedIncomingRequests", 0,
                        [] { return native::countClosedIncomingRequests(); });
}

QCoro::Task<std::int64_t> FfiService::countClosedOutgoingRequests()
{
    return withFallback("countClosedOutgoingRequests", 0,
                        [] { return native::countClosedOutgoingRequests(); });
}

QCoro::Task<std::int64_t> FfiService::deleteClosedIncomingRequests()
{
    // signedCount brings the core's count to the signed type returned here. The error is raised
    // because an answer of 0 would look like a clean-up that found nothing to delete.
    return rethrowing(
        "deleteClosedIncomingRequests", [] { return native::deleteClosedIncomingRequests(); },
        &signedCount);
}

QCoro::Task<std::int64_t> FfiService::deleteClosedOutgoingRequests()
{
    return rethrowing(
        "deleteClosedOutgoingRequests", [] { return native::deleteClosedOutgoingRequests(); },
        &signedCount);
}

QCoro::Task<void> FfiService::hubDirectoryCancelBorrowRequest(std::int64_t requestId)
{
    // A failure is neither logged nor softened here: a caller that ignores the exception leaves no
    // trace of it from this layer.
    return unhandled([=] { return native::hubDirectoryCancelBorrowRequest(requestId); });
}

QCoro::Task<CoreHubBorrowRequest>
FfiService::hubDirectoryCreateBorrowRequest(QString lenderNodeId, QString isbn, QString bookTitle)
{
    return unhandled([=] {
        // All three arguments are texts, so the compiler would not notice a swap: keep lender,
        // ISBN, title.
        return native::hubDirectoryCreateBorrowRequest(text(lenderNodeId), text(isbn),
                                                       text(bookTitle));
    });
}

QCoro::Task<std::vector<CoreHubBorrowRequest>> FfiService::hubDirectoryIncomingBorrowRequests()
{
    return withFallback("hubDirectoryIncomingBorrowRequests", {},
                        [] { return native::hubDirectoryIncomingBorrowRequests(); });
}

QCoro::Task<std::vector<CoreHubBorrowRequest>> FfiService::hubDirectoryOutgoingBorrowRequests()
{
    // On failure the list is empty, just as when there are no outgoing requests.
    return withFallback("hubDirectoryOutgoingBorrowRequests", {},
                        [] { return native::hubDirectoryOutgoingBorrowRequests(); });
}

QCoro::Task<CoreHubBorrowRequest>
FfiService::hubDirectoryResolveBorrowRequest(std::int64_t requestId, QString decision,
                                             std::optional<int> loanDurationDays)
{
    // The loan duration is passed on as an optional, so an absent one stays absent and the core
    // decides what that means.
    return unhandled([=] {
        return native::hubDirectoryResolveBorrowRequest(requestId, text(decision),
                                                        loanDurationDays);
    });
}

} // namespace vellumora
