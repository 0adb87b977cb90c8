#pragma once

// Plain HTTP requests for the core's tests, and a fresh core with its local API on an ephemeral
// loopback port (production settings, whatever an earlier test set on the process-wide server).

#include "core/base/httplib_config.h"
#include "support/core_fixture.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>

namespace vellumora::testing {

struct ApiReply
{
    int status = 0;              // 0: no answer at all
    nlohmann::ordered_json body; // discarded when the answer is not JSON
    std::string raw;
};

// One request to `host`:`port`. `method` is GET, POST, PUT, PATCH or DELETE; `body` goes out as
// it is, as JSON.
ApiReply httpRequest(const std::string& host, std::uint16_t port, const std::string& method,
                     const std::string& target, const std::string& body = {},
                     const httplib::Headers& headers = {});

// The same to the core's local API on the loopback address.
inline ApiReply requestLocalApi(std::uint16_t port, const std::string& method,
                                const std::string& target, const std::string& body = {})
{
    return httpRequest("127.0.0.1", port, method, target, body);
}

class LocalApiServerFixture : public CoreFixture
{
protected:
    void SetUp() override;
    void TearDown() override;

    std::uint16_t port = 0;
};

} // namespace vellumora::testing
