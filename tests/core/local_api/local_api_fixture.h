#pragma once

// A fresh core with its local API on an ephemeral loopback port, and plain HTTP calls to it.

#include "http/httplib_config.h"
#include "support/core_fixture.h"

#include <nlohmann/json.hpp>

#include <string>
#include <utility>

namespace vellumora::testing {

struct ApiReply
{
    int status = 0;
    nlohmann::ordered_json body;
    std::string raw;
};

class LocalApiFixture : public CoreFixture
{
protected:
    void SetUp() override;
    void TearDown() override;

    // `method` is GET, POST, PUT or DELETE; `body` goes out as it is, as JSON.
    ApiReply send(const std::string& method, const std::string& path,
                  const std::string& body = {});
    ApiReply get(const std::string& path) { return send("GET", path); }
    ApiReply post(const std::string& path, const nlohmann::ordered_json& body)
    {
        return send("POST", path, body.dump());
    }
    ApiReply put(const std::string& path, const nlohmann::ordered_json& body)
    {
        return send("PUT", path, body.dump());
    }

    // Every row of every table of the database, as text: equal snapshots mean nothing changed.
    std::string snapshot(bool catalogueOnly = false);
    // Runs SQL on the core's database in one write.
    void exec(const std::string& sql);
    bool hasTable(const std::string& table);

    std::uint16_t port = 0;
};

} // namespace vellumora::testing
