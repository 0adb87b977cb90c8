// Strangers at the local API, which every program of the machine and every web page in its
// browser can reach: pages are refused from the heads of their requests, and slow readers and
// bodies that unpack to far more than they weigh leave the core within its budgets.

#include "core/core_context.h"
#include "core/http/local_server.h"
#include "protocol/calls/system_calls.h"
#include "support/core_fixture.h"
#include "support/stranger_http.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace vellumora::testing {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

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
    // 5,000 books of 10 kB each: a 50 MB answer to GET /api/books.
    core::CoreContext::instance().database()->write([](SQLite::Database& db) {
        db.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000) "
                "INSERT INTO books (title, summary, shelf_position, created_at, updated_at) "
                "SELECT 'Book ' || i, replace(hex(zeroblob(5000)), '0', 's'), i, 't', 't' "
                "FROM n");
    });
    const auto bomb = stranger::gzipBomb(300u << 20);
    const core::http::LocalServerSettings settings;
    const std::size_t bodyBudget = 2 * settings.maxBodyBytes;
    const std::size_t answerBudget = http_front::ServerLimits{}.answerBudget;

    const auto baseline = residentBytes();
    std::atomic<bool> measuring{true};
    std::atomic<std::size_t> peak{baseline};
    std::thread meter([&] {
        while (measuring) {
            peak = std::max(peak.load(), residentBytes());
            std::this_thread::sleep_for(5ms);
        }
    });
    std::vector<int> readers;
    for (int i = 0; i < 50; ++i) {
        readers.push_back(stranger::connectFrom("127.0.0.1", port));
        const auto ask = "GET /api/books HTTP/1.1\r\nHost: " + host + "\r\n\r\n";
        ::send(readers.back(), ask.data(), ask.size(), MSG_NOSIGNAL);
    }
    std::vector<std::thread> bombs;
    for (int i = 0; i < 8; ++i)
        bombs.emplace_back([&] {
            const auto answer = stranger::exchange(
                "127.0.0.1", port,
                "POST /api/books HTTP/1.1\r\nHost: " + host +
                    "\r\nContent-Type: application/json\r\nContent-Encoding: gzip\r\n"
                    "Connection: close\r\nContent-Length: " +
                    std::to_string(bomb.size()) + "\r\n\r\n" + bomb,
                {}, 30s);
            EXPECT_TRUE(answer.status == 413 || answer.status == 503) << answer.status;
        });
    std::this_thread::sleep_for(500ms);
    const auto started = Clock::now();
    EXPECT_EQ(stranger::get("127.0.0.1", port, "/api/health").status, 403)
        << "answered (and refused: no Host of this machine)";
    EXPECT_LT(Clock::now() - started, 1s);
    for (auto& thread : bombs)
        thread.join();
    std::this_thread::sleep_for(500ms);
    measuring = false;
    meter.join();
    const auto mib = [](std::size_t bytes) { return bytes >> 20; };
    RecordProperty("peak_mib_over_baseline", std::to_string(mib(peak - baseline)));
    EXPECT_LE(peak.load(), baseline + bodyBudget + answerBudget + (64u << 20))
        << "peak " << mib(peak) << " MiB over a baseline of " << mib(baseline) << " MiB";
    for (const int fd : readers)
        ::close(fd);
    std::this_thread::sleep_for(500ms);
    EXPECT_LE(residentBytes(), baseline + (64u << 20))
        << "after: " << mib(residentBytes()) << " MiB over a baseline of " << mib(baseline)
        << " MiB";
}

} // namespace
} // namespace vellumora::testing
