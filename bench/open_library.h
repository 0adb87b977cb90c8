#pragma once

// A library of `count` realistic books opened by the core of this build, with an API client of
// each mode over it, for the benchmarks of the catalogue's reads.

#include "catalogue_fill.h"
#include "run_to_end.h"

#include "platform/secure_store/in_memory_secure_store.h"
#include "services/api/api_service.h"
#include "services/auth_service.h"
#include "services/bridge/ffi_service.h"
#include "src/native/api/core_system.h"
#include "src/native/native_lib.h"

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>

namespace vellumora::bench {

// Loads the core of this build, with credentials kept in memory; false, said on stderr, when it
// cannot be loaded.
inline bool loadCore()
{
    AuthService::setStorage(std::make_shared<InMemorySecureStore>());
    try {
        native::NativeLib::instance().init();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "core not loaded: %s\n", e.what());
        return false;
    }
    return true;
}

struct Library
{
    std::unique_ptr<ApiService> bridge;
    std::unique_ptr<ApiService> http;
};

// The library of `count` books in the temporary folder `folderName` (emptied at first use),
// opened by the core (only one at a time: the core holds one).
inline Library& openLibrary(int count, const char* folderName)
{
    static std::map<int, Library> open;
    static int current = 0;
    static int port = 0;
    static const auto folder = [folderName] {
        auto dir = std::filesystem::temp_directory_path() / folderName;
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        return dir;
    }();
    if (current != count) {
        const auto file = folder / ("books-" + std::to_string(count) + ".db");
        if (!std::filesystem::exists(file))
            fillCatalogue(file, count);
        runToEnd(native::initBackend(file.string()));
        if (!port)
            port = runToEnd(FfiService::instance().startServer(0)).value_or(0);
        ApiService::setHttpPort(port);
        current = count;
    }
    Library& library = open[count];
    if (!library.bridge) {
        library.bridge = std::make_unique<ApiService>(
            AuthService(), QString::fromLatin1(ApiService::kFfiBaseUrl), true);
        library.http = std::make_unique<ApiService>(
            AuthService(), QStringLiteral("http://127.0.0.1:%1").arg(port));
    }
    return library;
}

} // namespace vellumora::bench
