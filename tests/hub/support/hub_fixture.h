#pragma once

#include "hub/hub_server.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace vellumora::hub::test {

using Json = nlohmann::ordered_json;

struct Reply
{
    int status = 0;
    Json body;
    std::string raw;
};

struct Registration
{
    std::string nodeId;
    std::string token;
    std::string recoveryCode;
    std::string path() const { return "/api/directory/nodes/" + nodeId; }
};

// Runs the real hub on an ephemeral loopback port with its own database in a temporary folder,
// and talks HTTP to it.
// The bytes of a message body as the relay hands it out (standard base64); a body that does not
// decode fails the test.
std::string fromBase64(const std::string& text);

class HubTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    Reply send(const std::string& method, const std::string& path, const std::string* body,
               const std::string& token = {});
    Reply get(const std::string& path, const std::string& token = {});
    Reply post(const std::string& path, const Json& body, const std::string& token = {});
    Reply put(const std::string& path, const Json& body, const std::string& token = {});
    Reply del(const std::string& path, const std::string& token = {});

    // A complete registration record; adjust changes fields before it is sent.
    static Json nodeRecord(const std::string& nodeId, const std::string& name);
    Registration registerNode(const std::string& nodeId, const std::string& name,
                              const std::function<void(Json&)>& adjust = {});

    // Moves the hub's clock (the hub reads it under its database lock).
    void setClock(std::function<Clock::time_point()> clock);
    // The hub logs a request after its answer has gone out: waits (at most 5 s) until at least
    // `minimum` lines are there.
    std::vector<std::string> logLines(std::size_t minimum = 0);

    std::filesystem::path dir;
    std::filesystem::path dbPath;
    std::unique_ptr<HubServer> server;
    std::unique_ptr<httplib::Client> client;

private:
    std::mutex logMutex_;
    std::condition_variable logGrew_;
    std::vector<std::string> log_;
};

} // namespace vellumora::hub::test
