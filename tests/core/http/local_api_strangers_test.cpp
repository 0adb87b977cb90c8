// Strangers at the local API, which every program of the machine and every web page in its
// browser can reach: pages are refused from the heads of their requests, and slow readers and
// bodies that unpack to far more than they weigh leave the core within its budgets.

#include "core/core_context.h"
#include "core/http/local_server.h"
#include "protocol/calls/system_calls.h"
#include "support/core_fixture.h"
#include "support/stranger_http.h"
#include "support/strangers_budgets.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <vector>

namespace vellumora::testing {
namespace {

using namespace std::chrono_literals;

class LocalApiStrangers : public CoreFixture
{
protected:
    void SetUp() override
    {
        CoreFixture::SetUp();
        port = core.call<protocol::StartServer>(std::uint16_t{0});
        host = "localhost:" + std::to_string(port);
    }
    void TearDown() override
    {
        core::http::LocalServer::instance().stop();
        CoreFixture::TearDown();
    }

    std::uint16_t port = 0;
    std::string host;
};

using stranger::residentBytes;

TEST_F(LocalApiStrangers, ACrossSiteOrRebindingPostIsRefusedBeforeItsBody)
{
    const std::vector<std::string> pages = {
        "Host: " + host + "\r\nOrigin: https://attacker.example\r\n",
        "Host: attacker.example:" + std::to_string(port) + "\r\n",
        "Host: " + host + "\r\nSec-Fetch-Site: cross-site\r\n",
    };
    const auto before = residentBytes();
    for (const auto& headers : pages) {
        SCOPED_TRACE(headers);
        const int fd = stranger::connectFrom("127.0.0.1", port);
        // 250 MiB announced, within the API's cap: the answer comes before any of it is sent.
        const std::string head = "POST /api/books HTTP/1.1\r\n" + headers +
                                 "Content-Type: application/json\r\n"
                                 "Content-Length: 262144000\r\n\r\n";
        ::send(fd, head.data(), head.size(), MSG_NOSIGNAL);
        EXPECT_EQ(stranger::readAnswer(fd, 1s).status, 403);
        // What the page sends anyway is read and dropped, never kept.
        std::string body(16u << 20, ' ');
        for (int i = 0; i < 4; ++i)
            if (::send(fd, body.data(), body.size(), MSG_NOSIGNAL) <= 0)
                break;
        ::close(fd);
    }
    EXPECT_LT(residentBytes(), before + (64u << 20));
}

// 50 readers that ask for a 50 MB answer and read none of it, and 8 gzip bombs at once: the core
// holds no more than its budgets of bodies and answers and 64 MiB besides, answers the health
// route meanwhile, and gives the memory back once they are gone.
TEST_F(LocalApiStrangers, SlowReadersAndGzipBombsStayWithinTheBudgets)
{
    core::CoreContext::instance().database()->write(
        [](SQLite::Database& db) { db.exec(kFiftyMegabytesOfBooks); });
    holdWithinBudgets(localApiStrangers(port, "self"));
}

} // namespace
} // namespace vellumora::testing
