// The headless core as a process of its own: it serves the local API on the database it was given
// and stops cleanly on SIGINT or SIGTERM, and it never outlives the test that started it.

#include "core/base/httplib_config.h"
#include "support/child_process.h"
#include "support/core_fixture.h"
#include "support/core_process.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <optional>

using namespace vellumora::testing;

TEST(CoreProgram, ServesTheLocalApiUntilAskedToStop)
{
    for (const int signal : {SIGTERM, SIGINT}) {
        TempDir dir;
        const auto db = dir.path() / "library" / "vellumora.db";
        auto process = CoreProcess::onDatabase(db);
        ASSERT_NE(process.port(), 0);

        httplib::Client client("127.0.0.1", process.port());
        auto response = client.Get("/api/health");
        ASSERT_TRUE(response) << "no answer on port " << process.port();
        EXPECT_EQ(response->status, 200);
        EXPECT_EQ(nlohmann::json::parse(response->body).at("status"), "ok");
        // The catalogue of the given database is served.
        response = client.Get("/api/books?limit=1");
        ASSERT_TRUE(response);
        EXPECT_EQ(response->status, 200);

        EXPECT_EQ(process.stop(signal), 0) << "signal " << signal;
        EXPECT_TRUE(std::filesystem::exists(db));
        EXPECT_FALSE(httplib::Client("127.0.0.1", process.port()).Get("/api/health"));
    }
}

TEST(CoreProgram, RefusesMissingOrBadArguments)
{
    TempDir dir;
    const auto db = (dir.path() / "vellumora.db").string();
    for (const auto& args : std::vector<std::vector<std::string>>{
             {},
             {"--port", "0"},
             {"--db"},
             {"--db", db, "--port", "70000"},
             {"--db", db, "--port", "eighty"},
             {"--db", db, "--verbose"},
         })
        EXPECT_EQ(runCoreProgram(args), 2) << ::testing::PrintToString(args);
    EXPECT_FALSE(std::filesystem::exists(db));
}

TEST(CoreProgram, EndsWithATestProcessThatDiesWithoutCleaningUp)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The dying child runs this test again from its start: it writes where its parent reads.
    constexpr const char* kPidFile = "VELLUMORA_CORE_PROGRAM_PID_FILE";
    std::optional<TempDir> dir;
    if (!std::getenv(kPidFile)) {
        dir.emplace();
        ::setenv(kPidFile, (dir->path() / "pid").c_str(), 1);
    }
    const std::filesystem::path pidFile = std::getenv(kPidFile);
    EXPECT_DEATH(
        {
            auto process = CoreProcess::onDatabase(pidFile.parent_path() / "vellumora.db");
            std::ofstream(pidFile) << process.pid() << '\n';
            std::abort(); // no destructor runs
        },
        "");
    ::unsetenv(kPidFile);
    pid_t pid = 0;
    std::ifstream(pidFile) >> pid;
    ASSERT_GT(pid, 0) << "the core did not start";
    EXPECT_TRUE(processGoneWithin(pid, std::chrono::seconds(5)));
}
