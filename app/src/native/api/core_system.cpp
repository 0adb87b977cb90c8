#include "src/native/api/core_system.h"

#include "src/native/call_frame.h"

namespace vellumora::native {

using namespace protocol;

QCoro::Task<std::string> confirmRegenerateIdentityFfi(const std::string& libraryUuid)
{
    return callCore<ConfirmRegenerateIdentityFfi>(libraryUuid);
}

QCoro::Task<std::optional<std::string>> getLocalX25519PublicKey()
{
    return callCore<GetLocalX25519PublicKey>();
}

QCoro::Task<std::string> getPublicKeysFfi()
{
    return callCore<GetPublicKeysFfi>();
}

QCoro::Task<std::string> initBackend(const std::string& dbPath)
{
    return callCore<InitBackend>(dbPath);
}

QCoro::Task<std::string> initIdentityFfi(const std::string& libraryUuid)
{
    return callCore<InitIdentityFfi>(libraryUuid);
}

QCoro::Task<CoreSearchSettings> installationProfileGetSearchSettings()
{
    return callCore<InstallationProfileGetSearchSettings>();
}

QCoro::Task<std::optional<std::string>> latestUserDataChangeAtFfi()
{
    return callCore<LatestUserDataChangeAtFfi>();
}

QCoro::Task<std::string> openBlob(const std::string& sealed)
{
    return callCore<OpenBlob>(sealed);
}

QCoro::Task<std::string> resetApp()
{
    return callCore<ResetApp>();
}

QCoro::Task<std::string> sealBlob(const std::string& recipientX25519PublicKey,
                                  const std::string& plain)
{
    return callCore<SealBlob>(recipientX25519PublicKey, plain);
}

QCoro::Task<void> setHubUrlFfi(std::string hubBaseUrl)
{
    co_await callCore<SetHubUrlFfi>(std::move(hubBaseUrl));
}

QCoro::Task<std::uint16_t> startServer(std::uint16_t port)
{
    return callCore<StartServer>(port);
}

QCoro::Task<void> updateLibraryNameFfi(std::string displayName)
{
    co_await callCore<UpdateLibraryNameFfi>(std::move(displayName));
}

CoreStream<CoreLibraryChangedEvent> subscribeLibraryChanges()
{
    return subscribeCore<SubscribeLibraryChanges>();
}

} // namespace vellumora::native
