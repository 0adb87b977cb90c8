// The gate behind which a restore swaps the live database file: calls that hold the database
// finish first, calls that arrive meanwhile wait and then get the new file, a database that stays
// busy fails the swap before anything changed, and a file that cannot be opened is put back.

#include "backup/backup_fixture.h"

#include "core/base/core_error.h"
#include "core/core_context.h"
#include "core/store/books/book_repository.h"

#include <gmock/gmock.h>

#include <atomic>
#include <fstream>
#include <future>
#include <thread>

using namespace vellumora;
using namespace std::chrono_literals;
using core::CoreContext;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
namespace fs = std::filesystem;

namespace {

class LiveGate : public vellumora::testing::BackupFixture
{
protected:
    CoreContext& context = CoreContext::instance();
};

} // namespace

TEST_F(LiveGate, ARestoreWaitsForTheCallsThatHoldTheDatabase)
{
    createBook("Dune");
    backup(archivePath());
    createBook("Later");

    std::promise<void> holding;
    std::atomic<bool> released{false};
    std::thread running([&] {
        auto db = context.database();
        holding.set_value();
        std::this_thread::sleep_for(300ms);
        // Still the library as it was: nothing was swapped under this call.
        EXPECT_EQ(core::store::BookRepository(*db).count(), 2);
        released = true;
    });
    holding.get_future().wait();
    const auto summary = restore(archivePath(), "replace");
    EXPECT_TRUE(released) << "the restore did not wait for the running call";
    running.join();

    EXPECT_THAT(titles(), ElementsAre("Dune"));
    // The live file it replaced is the rollback point, whole.
    core.call<protocol::RestoreFromRollbackFfi>(*summary.rollbackPath, dbPath().string());
    EXPECT_THAT(titles(), ElementsAre("Dune", "Later"));
}

TEST_F(LiveGate, CallsArrivingDuringTheSwapWaitAndGetTheReopenedDatabase)
{
    auto held = context.database();
    std::atomic<bool> swapped{false};
    auto swapping = std::async(std::launch::async, [&] {
        context.withDatabaseClosed(
            dbPath(), [&] { swapped = true; }, {}, 10s);
    });
    std::this_thread::sleep_for(100ms); // the gate closes at once
    auto arriving = std::async(std::launch::async, [&] {
        auto db = context.database();
        return swapped.load();
    });
    EXPECT_EQ(arriving.wait_for(200ms), std::future_status::timeout) << "a call got through";
    EXPECT_FALSE(swapped);

    held.reset();
    swapping.get();
    EXPECT_TRUE(arriving.get()) << "the waiting call got the database before the swap";
    EXPECT_EQ(core.call<protocol::CountBooks>(), 0);
}

TEST_F(LiveGate, ADatabaseThatStaysBusyFailsTheSwapAndStaysOpen)
{
    createBook("Dune");
    auto held = context.database();
    bool swapped = false;
    try {
        context.withDatabaseClosed(
            dbPath(), [&] { swapped = true; }, {}, 100ms);
        ADD_FAILURE() << "the swap ran";
    } catch (const core::CoreError& e) {
        EXPECT_THAT(e.what(), HasSubstr("busy"));
    }
    EXPECT_FALSE(swapped);
    EXPECT_EQ(context.database(), held);
    EXPECT_THAT(titles(), ElementsAre("Dune"));
}

TEST_F(LiveGate, AFileThatCannotBeOpenedIsPutBack)
{
    createBook("Dune");
    const auto kept = dir.path() / "kept.db";
    EXPECT_THROW(context.withDatabaseClosed(
                     dbPath(),
                     [&] {
                         fs::rename(dbPath(), kept);
                         std::ofstream(dbPath(), std::ios::binary) << std::string(4096, 'x');
                     },
                     [&] { fs::rename(kept, dbPath()); }, 10s),
                 std::exception);
    EXPECT_THAT(titles(), ElementsAre("Dune"));
    createBook("Writable");
    EXPECT_EQ(core.call<protocol::CountBooks>(), 2);
}

TEST_F(LiveGate, AnotherFileIsSwappedWithoutClosingTheLibrary)
{
    auto held = context.database();
    bool swapped = false;
    context.withDatabaseClosed(
        dir.path() / "other.db", [&] { swapped = true; }, {}, 100ms);
    EXPECT_TRUE(swapped);
    EXPECT_EQ(context.database(), held);
}
