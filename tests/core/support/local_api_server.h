#pragma once

// A fresh core with its local API on an ephemeral loopback port (production settings, whatever an
// earlier test set on the process-wide server), and plain HTTP requests to it.

#include "http/httplib_config.h"
#include "support/core_fixture.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>

namespace vellumora::testing {

struct ApiReply
{
    int status = 0; // 0: no answer at all
    nlohmann::ordered_json body; // discarded when the answer is not JSON
    std::string raw;
};

// `method` is GET, POST, PUT, PATCH or DELETE; `body` goes out as it is, as JSON.
ApiReply requestLocalApi(std::uint16_t port, const std::string& method, const std::string& target,
                         const std::string& body = {});

class LocalApiServerFixture : public CoreFixture
{
protected:
    void SetUp() override;
    void TearDown() override;

    std::uint16_t port = 0;
};

} // namespace vellumora::testing
