#pragma once

#include "native_lib_app.h"

#include <QLibrary>
#include <QString>

#include <memory>

namespace vellumora::native {

// Where the loader looks for the core. Development builds honour the override folder and the
// working-directory development folder; builds for users load only from the application's folder.
struct CoreLocation
{
    QString path;        // the file to open (absolute path, or the bare name for the system search)
    QString description; // how it was chosen, for error texts
};

// The platform's file name of the core library.
QString coreLibraryFileName();

// The environment variable naming an override folder (development builds only).
inline constexpr const char* kCoreDirEnv = "VELLUMORA_CORE_DIR";

// Chooses the library to open. `overrideDir` empty means the variable is not set.
CoreLocation locateCoreLibrary(bool developmentBuild, const QString& overrideDir,
                               const QString& workingDir, const QString& applicationDir);

// The opened core library with its exports, each looked up on first use.
class CoreLibrary
{
public:
    // Opens the library; throws NativeLoadError with the loader's message when it cannot.
    static std::unique_ptr<CoreLibrary> open(const CoreLocation& location);

    const QString& description() const { return description_; }
    QString fileName() const { return library_.fileName(); }

    std::int32_t interfaceConstant();
    void setDelivery(vl_core_deliver_fn deliver);
    void runtimeInit(void* data);
    vl_core_shutdown_fn shutdownHook();

    // Hot-path exports, resolved once.
    std::uint8_t* bufferAlloc(std::int32_t capacity);
    std::uint8_t* bufferGrow(std::uint8_t* data, std::int32_t oldCapacity,
                             std::int32_t newCapacity);
    void dispatch(std::int32_t functionId, std::int64_t port, std::uint8_t* data,
                  std::int32_t capacity, std::int32_t length);
    // The export that frees delivered messages; throws the argument error when it is missing.
    decltype(&vl_core_buffer_release) bufferRelease();

private:
    explicit CoreLibrary(const QString& description) : description_(description) {}

    // Looks up an export; `duringInit` turns a miss into the detailed argument error.
    QFunctionPointer resolve(const char* name, bool duringInit);
    template <class Fn> Fn lookup(Fn& cache, const char* name, bool duringInit = false)
    {
        if (!cache)
            cache = reinterpret_cast<Fn>(resolve(name, duringInit));
        return cache;
    }

    QLibrary library_;
    QString description_;
    decltype(&vl_core_interface_constant) interfaceConstant_ = nullptr;
    decltype(&vl_core_set_delivery) setDelivery_ = nullptr;
    decltype(&vl_core_runtime_init) runtimeInit_ = nullptr;
    decltype(&vl_core_shutdown_hook) shutdownHook_ = nullptr;
    decltype(&vl_core_buffer_alloc) bufferAlloc_ = nullptr;
    decltype(&vl_core_buffer_grow) bufferGrow_ = nullptr;
    decltype(&vl_core_dispatch) dispatch_ = nullptr;
    decltype(&vl_core_buffer_release) bufferRelease_ = nullptr;
};

} // namespace vellumora::native
