// Strangers at the core and hub programs, each a process of its own measured by its resident
// memory: 50 readers that ask for the largest answer and read none of it, and 8 gzip bombs at once,
// leave the program within its budgets of bodies and answers and 64 MiB besides, answering
// meanwhile; the slow readers are still served whole, and the memory is given back once they go.

#include "core/http/local_server.h"
#include "hub/http/http_support.h"
#include "hub/hub_server.h"
#include "hub/store/hub_database.h"
#include "support/core_fixture.h"
#include "support/core_process.h"
#include "support/stranger_http.h"

#include <SQLiteCpp/Database.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <thread>
#include <vector>

namespace vellumora::testing {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

std::size_t mib(std::size_t bytes)
{
    return bytes >> 20;
}

// What one program is asked, and what it may hold.
struct Strangers
{
    std::uint16_t port = 0;
    std::string process;
    // The request for its largest answer, the one a bomb goes with, and a small one answered
    // meanwhile.
    std::string largeRequest;
    std::function<std::string(const std::string& bomb)> bombRequest;
    std::string smallRequest;
    // Loopback sources of the readers and of each bomb (the hub counts its shares per source).
    std::string readerSource;
    std::function<std::string(int bomb)> bombSource;
    std::size_t budgets = 0;
    // Whether a large answer read whole is all there.
    std::function<bool(const std::string& body)> whole;
};

void holdWithinBudgets(const Strangers& s)
{
    const auto bomb = stranger::gzipBomb(300u << 20);
    const auto baseline = stranger::residentBytes(s.process);
    ASSERT_GT(baseline, 0u);
    std::atomic<bool> measuring{true};
    std::atomic<std::size_t> peak{baseline};
    std::thread meter([&] {
        while (measuring) {
            peak = std::max(peak.load(), stranger::residentBytes(s.process));
            std::this_thread::sleep_for(5ms);
        }
    });
    std::vector<int> readers;
    for (int i = 0; i < 50; ++i) {
        readers.push_back(stranger::connectFrom("127.0.0.1", s.port, s.readerSource));
        ::send(readers.back(), s.largeRequest.data(), s.largeRequest.size(), MSG_NOSIGNAL);
    }
    std::vector<std::thread> bombs;
    for (int i = 0; i < 8; ++i)
        bombs.emplace_back([&, i] {
            const auto answer = stranger::exchange("127.0.0.1", s.port, s.bombRequest(bomb),
                                                   s.bombSource(i), 30s);
            EXPECT_TRUE(answer.status == 413 || answer.status == 503) << answer.status;
        });
    std::this_thread::sleep_for(500ms);
    const auto started = Clock::now();
    EXPECT_EQ(stranger::exchange("127.0.0.1", s.port, s.smallRequest, "127.0.0.9").status, 200);
    EXPECT_LT(Clock::now() - started, 1s);
    for (auto& thread : bombs)
        thread.join();
    std::this_thread::sleep_for(300ms);
    measuring = false;
    meter.join();
    ::testing::Test::RecordProperty("peak_mib_over_baseline", std::to_string(mib(peak - baseline)));
    std::printf("[ figures  ] peak %zu MiB over a baseline of %zu MiB (budgets %zu MiB)\n",
                mib(peak - baseline), mib(baseline), mib(s.budgets));
    EXPECT_LE(peak.load(), baseline + s.budgets + (64u << 20))
        << "peak " << mib(peak) << " MiB over a baseline of " << mib(baseline) << " MiB";

    // The slow readers were kept waiting, not dropped: each still gets its whole answer.
    for (int i = 0; i < 3; ++i) {
        const auto answer = stranger::readAnswer(readers[static_cast<std::size_t>(i)], 30s);
        EXPECT_EQ(answer.status, 200);
        EXPECT_TRUE(s.whole(answer.body)) << answer.body.size() << " bytes";
    }
    for (const int fd : readers)
        ::close(fd);
    std::this_thread::sleep_for(500ms);
    EXPECT_LE(stranger::residentBytes(s.process), baseline + (64u << 20))
        << "after: " << mib(stranger::residentBytes(s.process)) << " MiB over a baseline of "
        << mib(baseline) << " MiB";
}

// The core program over 5,000 books of 10 kB each: a 50 MB answer to GET /api/books.
TEST(ProgramBudgets, TheCoreProgramStaysWithinItsBudgets)
{
    TempDir dir;
    const auto db = dir.path() / "library" / "vellumora.db";
    CoreProcess::onDatabase(db).stop(SIGTERM);
    {
        SQLite::Database library(db.string(), SQLite::OPEN_READWRITE);
        library.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < "
                     "5000) INSERT INTO books (title, summary, shelf_position, created_at, "
                     "updated_at) SELECT 'Book ' || i, replace(hex(zeroblob(5000)), '0', 's'), i, "
                     "'t', 't' FROM n");
    }
    auto core = CoreProcess::onDatabase(db);
    const auto host = "Host: localhost:" + std::to_string(core.port()) + "\r\n";
    Strangers s;
    s.port = core.port();
    s.process = std::to_string(core.pid());
    s.largeRequest = "GET /api/books HTTP/1.1\r\n" + host + "\r\n";
    s.bombRequest = [host](const std::string& bomb) {
        return "POST /api/books HTTP/1.1\r\n" + host +
               "Content-Type: application/json\r\nContent-Encoding: gzip\r\n"
               "Connection: close\r\nContent-Length: " +
               std::to_string(bomb.size()) + "\r\n\r\n" + bomb;
    };
    s.smallRequest = "GET /api/health HTTP/1.1\r\n" + host + "Connection: close\r\n\r\n";
    s.bombSource = [](int) { return std::string(); };
    const core::http::LocalServerSettings settings;
    s.budgets = 2 * settings.maxBodyBytes + http_front::ServerLimits{}.answerBudget;
    s.whole = [](const std::string& body) {
        const auto list = nlohmann::json::parse(body, nullptr, false);
        return !list.is_discarded() && list.at("books").size() == 5000;
    };
    // Once read whole before, as the application does at its start.
    ASSERT_TRUE(s.whole(stranger::exchange("127.0.0.1", s.port,
                                           "GET /api/books HTTP/1.1\r\n" + host +
                                               "Connection: close\r\n\r\n")
                            .body));
    holdWithinBudgets(s);
}

// The hub program with a library's catalogue of 100,000 books (30 MB of JSON, as large as a
// publication may be): slow readers of it, and bombs at a catalogue publication from sources of
// their own.
TEST(ProgramBudgets, TheHubProgramStaysWithinItsBudgets)
{
    TempDir dir;
    const auto db = dir.path() / "hub.db";
    {
        hub::HubDatabase hub(db.string());
        hub.db().exec(
            "INSERT INTO nodes (node_id, token_digest, recovery_digest, display_name, book_count, "
            "is_listed, requires_approval, accept_from, allow_borrowing, created_at, updated_at, "
            "last_seen_at) VALUES ('lib-big', x'00', x'00', 'Big', 100000, 1, 0, 'everyone', 0, "
            "'t', 't', 't')");
        hub.db().exec(
            "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 99999) "
            "INSERT INTO catalog_entries (node_ref, position, isbn, title, author, added_at) "
            "SELECT (SELECT id FROM nodes WHERE node_id = 'lib-big'), i, '978' || (1000000000 + "
            "i), 'Book ' || i || ' ' || replace(hex(zeroblob(100)), '0', 't'), 'Someone', "
            "'2024-05-01T10:00:00.000Z' FROM n");
    }
    auto hub = CoreProcess::hubOnDatabase(db);
    Strangers s;
    s.port = hub.port();
    s.process = std::to_string(hub.pid());
    s.largeRequest = "GET /api/directory/nodes/lib-big/catalog HTTP/1.1\r\nHost: x\r\n\r\n";
    s.bombRequest = [](const std::string& bomb) {
        return "PUT /api/directory/nodes/lib-big/catalog HTTP/1.1\r\nHost: x\r\n"
               "Authorization: Bearer nothing\r\nContent-Type: application/json\r\n"
               "Content-Encoding: gzip\r\nConnection: close\r\nContent-Length: " +
               std::to_string(bomb.size()) + "\r\n\r\n" + bomb;
    };
    s.smallRequest = "GET /api/health HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
    s.readerSource = "127.0.31.1";
    s.bombSource = [](int i) { return "127.0.32." + std::to_string(i + 1); };
    const auto limits = hub::HubServerOptions::defaultLimits();
    s.budgets = limits.bodyBudget + limits.answerBudget;
    s.whole = [](const std::string& body) {
        const auto catalogue = nlohmann::json::parse(body, nullptr, false);
        return !catalogue.is_discarded() && catalogue.at("entries").size() == 100000;
    };
    ASSERT_TRUE(s.whole(
        stranger::exchange("127.0.0.1", s.port,
                           "GET /api/directory/nodes/lib-big/catalog HTTP/1.1\r\nHost: x\r\n"
                           "Connection: close\r\n\r\n")
            .body));
    holdWithinBudgets(s);
}

} // namespace
} // namespace vellumora::testing
