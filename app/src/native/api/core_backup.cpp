#include "src/native/api/core_backup.h"

#include "src/native/call_frame.h"

namespace vellumora::native {

using namespace protocol;

namespace {

// Like callCore, but the arguments are encoded from the caller's own objects instead of a copy:
// a secret must not linger in a coroutine frame nobody wipes. The task starts at once and the
// arguments are written before its first suspension, so references are enough.
template <class C, class... A>
QCoro::Task<typename C::result_type> callCoreInPlace(const A&... args)
{
    static_assert(std::is_same_v<std::tuple<A...>, typename C::args_type>,
                  "the arguments must be the call's own, in wire order");
    PendingReply reply = NativeLib::instance().call(
        C::functionId, [&](wire::Writer& w) { protocol::encodeAll(w, args...); });
    const Message message = co_await std::move(reply);
    co_return decodeReply<C>(message);
}

} // namespace

QCoro::Task<std::vector<CoreRollbackInfo>> listAvailableRollbacksFfi(const std::string& liveDbPath)
{
    return callCore<ListAvailableRollbacksFfi>(liveDbPath);
}

QCoro::Task<CoreBackupManifestPreview> readManifestFfi(const std::string& archivePath)
{
    return callCore<ReadManifestFfi>(archivePath);
}

QCoro::Task<CoreRestoreSummary>
restoreBackupFfi(const std::string& archivePath, const Bytes& secret, const std::string& mode,
                 bool restoreIdentity, const std::optional<std::string>& currentLibraryUuid,
                 const std::string& liveDbPath, const std::string& coversDir)
{
    return callCoreInPlace<RestoreBackupFfi>(archivePath, secret, mode, restoreIdentity,
                                             currentLibraryUuid, liveDbPath, coversDir);
}

QCoro::Task<std::optional<std::string>> restoreFromRollbackFfi(const std::string& rollbackPath,
                                                               const std::string& liveDbPath)
{
    return callCore<RestoreFromRollbackFfi>(rollbackPath, liveDbPath);
}

QCoro::Task<CoreBackupSummary> writeBackupFfi(const std::string& outputPath, const Bytes& secret,
                                              const std::string& unlockMode,
                                              const std::string& libraryUuid, bool includeIdentity,
                                              const std::string& prefsJson,
                                              const std::string& coversDir)
{
    return callCoreInPlace<WriteBackupFfi>(outputPath, secret, unlockMode, libraryUuid,
                                           includeIdentity, prefsJson, coversDir);
}

} // namespace vellumora::native
