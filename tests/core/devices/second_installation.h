#pragma once

// A second installation of the library inside the test process: its own database, identity and
// device listener on 127.0.0.1, beside the core's process-wide one.

#include "core/base/httplib_config.h"
#include "core/crypto/identity_service.h"
#include "core/devices/device_peer_server.h"
#include "core/devices/local_installation.h"
#include "support/core_fixture.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <string>

namespace vellumora::testing {

class SecondInstallation
{
public:
    explicit SecondInstallation(const std::string& libraryUuid)
        : database(core::store::Database::open(dir.path() / "vellumora.db"))
    {
        bool created = false;
        const auto keyFile = dir.path() / "vellumora-identity.key";
        auto identity =
            core::crypto::IdentityService(*database, keyFile).loadOrCreate(libraryUuid, created);
        keys.emplace(database, keyFile, std::move(identity));
        port = listener.start("127.0.0.1", 0);
    }

    core::devices::LocalInstallation installation() const { return {database, keys}; }
    std::string baseUrl() const { return "http://127.0.0.1:" + std::to_string(port); }

    TempDir dir;
    std::shared_ptr<core::store::Database> database;
    std::optional<core::devices::DeviceKeys> keys;
    core::devices::DevicePeerServer listener{[this] { return installation(); }};
    std::uint16_t port = 0;
};

// Bytes as the JSON list of byte values that pairing bodies carry.
inline nlohmann::json byteList(std::span<const std::uint8_t> bytes)
{
    return nlohmann::json(std::vector<int>(bytes.begin(), bytes.end()));
}

// POSTs `body` to `port` on 127.0.0.1; status 0 when nothing answered.
inline std::pair<int, nlohmann::json> postJson(std::uint16_t port, const std::string& path,
                                               const nlohmann::json& body,
                                               const httplib::Headers& headers = {})
{
    httplib::Client client("127.0.0.1", port);
    const auto response = client.Post(path, headers, body.dump(), "application/json");
    if (!response)
        return {0, nullptr};
    return {response->status, nlohmann::json::parse(response->body, nullptr, false)};
}

} // namespace vellumora::testing
