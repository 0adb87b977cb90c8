#include "src/native/native_lib.h"

#include "protocol/interface_constant.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>

namespace vellumora::native {

namespace {

vl_core_shutdown_fn g_shutdown = nullptr;

// Runs when the application object goes away: stop the core, then refuse late deliveries.
void runCoreShutdown()
{
    if (auto fn = std::exchange(g_shutdown, nullptr))
        fn(nullptr);
    ReplyPorts::instance().shutDown();
}

// What the message runtime hands the core at start: a version for the core to check if it wants.
struct RuntimeData
{
    std::uint32_t size = sizeof(RuntimeData);
    std::uint32_t version = 1;
};
RuntimeData g_runtimeData;

bool developmentBuild()
{
#ifdef VELLUMORA_DEVELOPMENT_BUILD
    return true;
#else
    return false;
#endif
}

} // namespace

NativeLib& NativeLib::instance()
{
    static NativeLib lib;
    return lib;
}

void NativeLib::init()
{
    if (library_)
        throw NativeStateError("NativeLib must not be initialised twice: the bridge already holds "
                               "a loaded core library");

    const CoreLocation location =
        locateCoreLibrary(developmentBuild(), qEnvironmentVariable(kCoreDirEnv),
                          QDir::currentPath(), QCoreApplication::applicationDirPath());
    std::unique_ptr<CoreLibrary> lib = CoreLibrary::open(location);

    const std::int32_t theirs = lib->interfaceConstant();
    if (theirs != protocol::kInterfaceConstant) {
        qDebug() << "NativeLib: interface check failed";
        throw NativeStateError(
            "The application and the native core are out of step: the application expects "
            "interface " +
            std::to_string(protocol::kInterfaceConstant) + " but the library reports " +
            std::to_string(theirs) + ". Regenerate and rebuild both together.");
    }
    qDebug().noquote() << "NativeLib: interface check passed (" << lib->fileName() << ")";

    ReplyPorts::instance(); // created on the event loop's thread
    ReplyPorts::setRelease(lib->bufferRelease());
    lib->setDelivery(&ReplyPorts::deliver);
    lib->runtimeInit(&g_runtimeData);
    static bool shutdownRegistered = false;
    if (!shutdownRegistered) {
        g_shutdown = lib->shutdownHook();
        qAddPostRoutine(&runCoreShutdown);
        shutdownRegistered = true;
    }
    library_ = std::move(lib);
}

CoreLibrary& NativeLib::library()
{
    if (!library_)
        throw NativeStateError(
            "The bridge has not been initialised: await NativeLib.init() before any core call");
    return *library_;
}

void NativeLib::resetForTests()
{
    if (library_)
        library_->setDelivery(nullptr);
    // The library object is kept alive (never unloaded), only forgotten.
    static std::vector<std::unique_ptr<CoreLibrary>> retired;
    if (library_)
        retired.push_back(std::move(library_));
}

std::uint8_t* NativeLib::growBuffer(void* context, std::uint8_t* data, std::int32_t oldCapacity,
                                    std::int32_t newCapacity)
{
    return static_cast<CoreLibrary*>(context)->bufferGrow(data, oldCapacity, newCapacity);
}

} // namespace vellumora::native
