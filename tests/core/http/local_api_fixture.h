#pragma once

// A fresh core with its local API on an ephemeral loopback port, and plain HTTP calls to it.

#include "support/local_api_server.h"

#include <nlohmann/json.hpp>

#include <string>
#include <utility>

namespace vellumora::testing {

class LocalApiFixture : public LocalApiServerFixture
{
protected:
    // `method` is GET, POST, PUT, PATCH or DELETE; `body` goes out as it is, as JSON.
    ApiReply send(const std::string& method, const std::string& path, const std::string& body = {})
    {
        return requestLocalApi(port, method, path, body);
    }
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
};

} // namespace vellumora::testing
