#include "src/native/core_library.h"

#include "src/native/native_errors.h"

#include <QDir>
#include <QFileInfo>

namespace vellumora::native {

QString coreLibraryFileName()
{
#if defined(Q_OS_WIN)
    return QStringLiteral("native_lib_app.dll");
#elif defined(Q_OS_MACOS)
    return QStringLiteral("libnative_lib_app.dylib");
#else
    return QStringLiteral("libnative_lib_app.so");
#endif
}

CoreLocation locateCoreLibrary(bool developmentBuild, const QString& overrideDir,
                               const QString& workingDir, const QString& applicationDir)
{
    const QString name = coreLibraryFileName();
    if (!developmentBuild) {
        // Never the working directory or the general search: a file planted beside the user's
        // documents must not be loaded.
        const QString path = QDir(applicationDir).absoluteFilePath(name);
        return {path, QStringLiteral("application folder: %1").arg(path)};
    }
    const QString dir = !overrideDir.isEmpty()
                            ? overrideDir
                            : QDir(workingDir).absoluteFilePath("../vellumora/target/release/");
    const QString candidate = QDir::cleanPath(QDir(dir).absoluteFilePath(name));
    if (QFileInfo::exists(candidate))
        return {candidate, QStringLiteral("path: %1").arg(candidate)};
    return {name, QStringLiteral("system search for %1 (not found at %2)").arg(name, candidate)};
}

std::unique_ptr<CoreLibrary> CoreLibrary::open(const CoreLocation& location)
{
    std::unique_ptr<CoreLibrary> lib(new CoreLibrary(location.description));
    lib->library_.setFileName(location.path);
    if (!lib->library_.load())
        throw NativeLoadError(lib->library_.errorString().toStdString());
    return lib;
}

QFunctionPointer CoreLibrary::resolve(const char* name, bool duringInit)
{
    QFunctionPointer fn = library_.resolve(name);
    if (fn)
        return fn;
    const QString lookupError = library_.errorString();
    if (!duringInit)
        throw NativeArgumentError(lookupError.toStdString());
    throw NativeArgumentError(
        QStringLiteral("%1\nThis usually means that the native library was not loaded correctly.\n"
                       "The library was opened from %2.\nFailed lookup: %3 in %4")
            .arg(lookupError, description_, QString::fromLatin1(name), library_.fileName())
            .toStdString());
}

std::int32_t CoreLibrary::interfaceConstant()
{
    return lookup(interfaceConstant_, "vl_core_interface_constant", true)();
}

void CoreLibrary::setDelivery(vl_core_deliver_fn deliver)
{
    lookup(setDelivery_, "vl_core_set_delivery", true)(deliver);
}

void CoreLibrary::runtimeInit(void* data)
{
    lookup(runtimeInit_, "vl_core_runtime_init")(data);
}

vl_core_shutdown_fn CoreLibrary::shutdownHook()
{
    return lookup(shutdownHook_, "vl_core_shutdown_hook")();
}

std::uint8_t* CoreLibrary::bufferAlloc(std::int32_t capacity)
{
    return lookup(bufferAlloc_, "vl_core_buffer_alloc")(capacity);
}

std::uint8_t* CoreLibrary::bufferGrow(std::uint8_t* data, std::int32_t oldCapacity,
                                      std::int32_t newCapacity)
{
    return lookup(bufferGrow_, "vl_core_buffer_grow")(data, oldCapacity, newCapacity);
}

decltype(&vl_core_buffer_release) CoreLibrary::bufferRelease()
{
    return lookup(bufferRelease_, "vl_core_buffer_release", true);
}

void CoreLibrary::dispatch(std::int32_t functionId, std::int64_t port, std::uint8_t* data,
                           std::int32_t capacity, std::int32_t length)
{
    lookup(dispatch_, "vl_core_dispatch")(functionId, port, data, capacity, length);
}

} // namespace vellumora::native
