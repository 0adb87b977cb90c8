#pragma once

// Two libraries and a real hub on loopback: this library is the core under test, reached through
// its C exports; the other library talks to the hub's HTTP API directly, as another installation's
// core would.

#include "support/core_fixture.h"
#include "support/local_api_server.h"

#include "hub/hub_server.h"
#include "protocol/calls/hub_calls.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <string>

namespace vellumora::testing {

using Json = nlohmann::ordered_json;

struct HubReply
{
    int status = 0;
    Json body;
};

// A library registered straight over HTTP.
struct OtherLibrary
{
    std::string nodeId;
    std::string token;
    std::string recoveryCode;
    std::string path() const { return "/api/directory/nodes/" + nodeId; }
};

class HubCoreTest : public CoreFixture
{
protected:
    // This library's UUID, the node id it registers under.
    static constexpr const char* kLibraryUuid = "0b5e7a52-3c1d-4e8f-9a6b-2d4c8e1f7a90";

    void SetUp() override;
    void TearDown() override;

    std::string hubUrl() const;
    // Like an application restart: the core forgets its state and is given the same hub.
    void restartWithHub();

    // This library's registration as the application sends it: listed, open to everyone.
    static protocol::CoreRegisterParams registration(const std::string& name = "Ma Bibliothèque");
    protocol::CoreDirectoryConfig registerLibrary(const std::string& name = "Ma Bibliothèque");

    HubReply http(const std::string& method, const std::string& path, const Json* body = nullptr,
                  const std::string& token = {});
    HubReply get(const std::string& path, const std::string& token = {})
    {
        return http("GET", path, nullptr, token);
    }
    HubReply post(const std::string& path, const Json& body, const std::string& token = {})
    {
        return http("POST", path, &body, token);
    }

    // Registers another library over HTTP; `adjust` changes the record first.
    OtherLibrary registerOther(const std::string& nodeId, const std::string& name,
                               const std::function<void(Json&)>& adjust = {});

    std::filesystem::path hubDir() const { return dir.path() / "hub"; }

    std::unique_ptr<hub::HubServer> hub;
};

} // namespace vellumora::testing
