#pragma once

// Strangers that hold a server's memory: 50 readers that ask for its largest answer and read none
// of it, and 8 gzip bombs at once, against a process measured by its resident memory.

#include "core/http/local_server.h"
#include "support/stranger_http.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <nlohmann/json.hpp>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace vellumora::testing {

inline std::size_t mibOf(std::size_t bytes)
{
    return bytes >> 20;
}

// What one server is asked, and what its process may hold.
struct Strangers
{
    std::uint16_t port = 0;
    // Its process in /proc: an id, or "self".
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

// The process stays within `budgets` and 64 MiB besides, answers the small request meanwhile,
// still serves the slow readers whole, and gives the memory back once they go.
inline void holdWithinBudgets(const Strangers& s)
{
    using namespace std::chrono_literals;
    using Clock = std::chrono::steady_clock;
    // One round at a time on the machine, whichever test program runs it: two rounds at once
    // would each measure the other's bombs taking the processors.
    const int lock =
        ::open("/tmp/vellumora-strangers-budgets.lock", O_CREAT | O_RDWR | O_CLOEXEC, 0666);
    if (lock >= 0)
        ::flock(lock, LOCK_EX);
    struct Unlock
    {
        int fd;
        ~Unlock()
        {
            if (fd >= 0)
                ::close(fd);
        }
    } unlock{lock};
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
            const auto answer =
                stranger::exchange("127.0.0.1", s.port, s.bombRequest(bomb), s.bombSource(i), 30s);
            EXPECT_TRUE(answer.status == 413 || answer.status == 503) << answer.status;
        });
    std::this_thread::sleep_for(500ms);
    // Answered meanwhile, not after the strangers: the bound leaves a busy machine its second or
    // so; how fast it is answered is the latency benchmarks' to say.
    const auto started = Clock::now();
    EXPECT_EQ(stranger::exchange("127.0.0.1", s.port, s.smallRequest, "127.0.0.9").status, 200);
    EXPECT_LT(Clock::now() - started, 5s);
    for (auto& thread : bombs)
        thread.join();
    std::this_thread::sleep_for(300ms);
    measuring = false;
    meter.join();
    ::testing::Test::RecordProperty("peak_mib_over_baseline",
                                    std::to_string(mibOf(peak - baseline)));
    std::printf("[ figures  ] peak %zu MiB over a baseline of %zu MiB (budgets %zu MiB)\n",
                mibOf(peak - baseline), mibOf(baseline), mibOf(s.budgets));
    EXPECT_LE(peak.load(), baseline + s.budgets + (64u << 20))
        << "peak " << mibOf(peak) << " MiB over a baseline of " << mibOf(baseline) << " MiB";

    // The slow readers were kept waiting, not dropped: each still gets its whole answer.
    for (int i = 0; i < 3; ++i) {
        const auto answer = stranger::readAnswer(readers[static_cast<std::size_t>(i)], 30s);
        EXPECT_EQ(answer.status, 200);
        EXPECT_TRUE(s.whole(answer.body)) << answer.body.size() << " bytes";
    }
    for (const int fd : readers)
        ::close(fd);
    // Once the server has seen them go (a moment on a busy machine), what the strangers took is
    // given back: not all of it to the byte (the allocator keeps some of what it spread over its
    // arenas: 24-72 MiB here from one run to the next), but none of the hundreds they held.
    constexpr std::size_t kKept = 128u << 20;
    const auto given = Clock::now() + 3s;
    std::this_thread::sleep_for(500ms);
    while (stranger::residentBytes(s.process) > baseline + kKept && Clock::now() < given)
        std::this_thread::sleep_for(100ms);
    EXPECT_LE(stranger::residentBytes(s.process), baseline + kKept)
        << "after: " << mibOf(stranger::residentBytes(s.process)) << " MiB over a baseline of "
        << mibOf(baseline) << " MiB";
}

// 5,000 books of 10 kB each: a 50 MB answer to GET /api/books.
inline constexpr const char* kFiftyMegabytesOfBooks =
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000) "
    "INSERT INTO books (title, summary, shelf_position, created_at, updated_at) "
    "SELECT 'Book ' || i, replace(hex(zeroblob(5000)), '0', 's'), i, 't', 't' FROM n";

// The local API at `port` of `process` over those books: its slow readers ask for the whole list,
// its bombs go to POST /api/books.
inline Strangers localApiStrangers(std::uint16_t port, const std::string& process)
{
    const auto host = "Host: localhost:" + std::to_string(port) + "\r\n";
    Strangers s;
    s.port = port;
    s.process = process;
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
    return s;
}

} // namespace vellumora::testing
