#pragma once

// Another library for the benchmarks: a vellumora-core process of this build on a library file,
// set up under a name, with its peer listener on 127.0.0.2.

#include "fixtures/core_process.h"
#include "fixtures/run_to_end.h"

#include "services/http/http_client.h"

#include <filesystem>
#include <string>

namespace vellumora::bench {

// Starts `process` on `file`; `api` becomes the client of its local API. Answers the listener's
// base address.
inline QString startListeningLibrary(QProcess& process, const std::filesystem::path& file,
                                     const QString& libraryUuid, const std::string& name,
                                     HttpClient& api)
{
    api = HttpClient(
        QStringLiteral("http://127.0.0.1:%1").arg(startCoreProcess(process, file, libraryUuid)));
    runToEnd(api.post("/api/setup", nlohmann::ordered_json{{"library_name", name}}));
    const HttpResponse listener = runToEnd(api.post(
        "/api/devices/listener", nlohmann::ordered_json{{"address", "127.0.0.2"}, {"port", 0}}));
    return QStringLiteral("http://127.0.0.2:%1").arg(listener.data["port"].get<int>());
}

} // namespace vellumora::bench
