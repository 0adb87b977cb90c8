/*
 * Checks that a restore can be undone. A replace or a merge first leaves a copy of the library as
 * it was, and putting that copy back returns the earlier books to the running core. The tests
 * share one path: change the library, make or plant a rollback point, call the core, then compare
 * titles or files. Points are ordinary files named from the database path and a time, with
 * identity files that add a suffix to the same name, so a test can plant an old, damaged or
 * orphaned one by writing a file.
 */
#include "backup/backup_fixture.h"

#include "core/backup/library_files.h"
#include "core/backup/rollback_points.h"
#include "core/store/schema_migrations.h"

#include <SQLiteCpp/Database.h>
#include <gmock/gmock.h>

#include <fstream>
#include <set>

using namespace vellumora;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
namespace fs = std::filesystem;

namespace {

class Rollback : public vellumora::testing::BackupFixture
{
protected:
    // Listing is not read-only: it also deletes points past their day and identity files left
    // without a point. A check on such files must therefore come after this call.
    std::vector<protocol::CoreRollbackInfo> rollbacks()
    {
        return core.call<protocol::ListAvailableRollbacksFfi>(dbPath().string());
    }

    // The error text of a rollback that is expected to fail. The point comes first and the live
    // database second, as in the calls that succeed.
    std::string rollbackError(const fs::path& point)
    {
        return errorOf<protocol::RestoreFromRollbackFfi>(point.string(), dbPath().string());
    }
};

} // namespace

// Full round trip after a replace: the book written after the backup disappears with the restore
// and comes back with the rollback.
TEST_F(Rollback, ARestoreCanBeUndoneWithTheRollbackPointItMade)
{
    createBook("Dune");
    backup(archivePath());
    createBook("Written after the backup");
    EXPECT_TRUE(rollbacks().empty());

    const auto summary = restore(archivePath(), "replace");
    EXPECT_THAT(titles(), ElementsAre("Dune"));

    const auto points = rollbacks();
    // An assertion that stops the test, because the lines below index the first point.
    ASSERT_EQ(points.size(), 1u);
    EXPECT_EQ(points[0].path, summary.rollbackPath);
    EXPECT_GE(points[0].ageSeconds, 0);
    EXPECT_LT(points[0].ageSeconds, 60);
    EXPECT_EQ(points[0].sizeBytes, static_cast<std::int64_t>(fs::file_size(points[0].path)));
    EXPECT_THAT(points[0].createdAt, ::testing::MatchesRegex("[0-9]{4}-[0-9]{2}-[0-9]{2}T.*Z"));

    // Taken after the restore and before the rollback. The rollback must move it, or a caller that
    // compares watermarks would miss that the books changed.
    const auto watermark = core.call<protocol::LatestUserDataChangeAtFfi>();
    core.call<protocol::RestoreFromRollbackFfi>(points[0].path, dbPath().string());
    // The open core sees the earlier state at once, and so does the next start.
    EXPECT_THAT(titles(), ElementsAre("Dune", "Written after the backup"));
    EXPECT_NE(core.call<protocol::LatestUserDataChangeAtFfi>(), watermark);
    // A new start shows that the earlier library is in the file on disk and not just in the open
    // core.
    restartCore();
    EXPECT_THAT(titles(), ElementsAre("Dune", "Written after the backup"));
    createBook("Still writable");
    EXPECT_EQ(core.call<protocol::CountBooks>(), 3);
}

TEST_F(Rollback, AMergeCanBeUndoneWithThePointMadeWhileItRan)
{
    createBook("Dune");
    const auto emma = createBook("Emma");
    backup(archivePath());
    // Emma is in the archive but not in the library when the merge runs. The merge brings her
    // back, and the rollback must take her out again while keeping the book the archive never had.
    core.call<protocol::DeleteBook>(*emma.id);
    createBook("Written after the backup");

    const auto summary = restore(archivePath(), "merge");
    EXPECT_THAT(titles(), ElementsAre("Dune", "Emma", "Written after the backup"));
    ASSERT_TRUE(summary.rollbackPath);
    core.call<protocol::RestoreFromRollbackFfi>(*summary.rollbackPath, dbPath().string());
    EXPECT_THAT(titles(), ElementsAre("Dune", "Written after the backup"));
}

// Refreshing a point copies the database again but leaves its saved identity key alone. By then
// the live key file may already hold the archive's key, and copying that would lose the
// installation's own.
TEST_F(Rollback, APointCopiedAgainHoldsTheLibraryOfNowAndKeepsTheIdentityItWasMadeWith)
{
    const auto keyFile = core::backup::identityKeyFileFor(dbPath());
    writeFile(keyFile, "the key of this installation");
    createBook("Dune");
    const auto point = core::backup::makeRollbackPoint(dbPath(), kLibraryUuid);
    // The library changes, and a restore puts another installation's key in place.
    createBook("Written after the point");
    writeFile(keyFile, "the key of the archive");

    core::backup::refreshRollbackPoint(point, dbPath());
    EXPECT_EQ(readFile(fs::path(point.string() + ".identity-key")), "the key of this installation");
    // The copy must leave no partial file behind in the folder.
    for (const auto& entry : fs::directory_iterator(dir.path()))
        EXPECT_THAT(entry.path().string(), ::testing::Not(HasSubstr(".part-")));
    // Written after the refresh, so it must be missing once the point is put back, while the book
    // written before the refresh is there.
    createBook("Written after the copy");
    core.call<protocol::RestoreFromRollbackFfi>(point.string(), dbPath().string());
    EXPECT_THAT(titles(), ElementsAre("Dune", "Written after the point"));
    EXPECT_EQ(readFile(keyFile), "the key of this installation");
}

// Covers the order of the list, the age limit, the limit on their number and the clearing of stray
// identity files, in one folder that fills up as the test goes on.
TEST_F(Rollback, PointsAreOfferedNewestFirstWithinTheDayAndThenDropped)
{
    createBook("Dune");
    backup(archivePath());
    const auto first = restore(archivePath(), "merge").rollbackPath;
    const auto second = restore(archivePath(), "merge").rollbackPath;
    // A point from yesterday, as a previous run would have left it.
    const auto stale = core::backup::rollbackPathFor(dbPath(), std::chrono::system_clock::now() -
                                                                   std::chrono::hours(25));
    // A copy of a good point, so its age of 25 hours is the one thing that rules it out.
    fs::copy_file(*first, stale);

    const auto points = rollbacks();
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[0].path, second);
    EXPECT_EQ(points[1].path, first);
    EXPECT_FALSE(fs::exists(stale));

    // At most three are kept.
    for (int i = 0; i < 3; ++i)
        restore(archivePath(), "merge");
    // Two points from before the loop and three from it make five. The oldest go first, so the
    // very first one must be gone.
    EXPECT_EQ(rollbacks().size(), core::backup::kMaxRollbackPoints);
    EXPECT_FALSE(fs::exists(*first));

    // Identity files left without their point go too, unless their point may be on its way (a
    // restore reserves them first); nothing else of the library's folder is touched.
    const auto identityFile = [&](std::chrono::hours age, const char* suffix) {
        // Appends the suffix to the whole file name, giving the name an identity file has beside a
        // point of that age. No point is written for it.
        auto file = core::backup::rollbackPathFor(dbPath(), std::chrono::system_clock::now() - age);
        file += suffix;
        std::ofstream(file) << "library-1";
        return file;
    };
    // Two and three hours are well within the day, so these files go because their point is
    // missing and not because of their age.
    const auto orphanUuid = identityFile(std::chrono::hours(2), ".library-uuid");
    const auto orphanKey = identityFile(std::chrono::hours(3), ".identity-key");
    const auto reserved = identityFile(std::chrono::hours(0), ".library-uuid");
    const auto other = dbPath().parent_path() / "notes.library-uuid";
    std::ofstream(other) << "mine";
    rollbacks();
    EXPECT_FALSE(fs::exists(orphanUuid));
    EXPECT_FALSE(fs::exists(orphanKey));
    EXPECT_TRUE(fs::exists(reserved));
    EXPECT_TRUE(fs::exists(other));
    // Collects just the names that carry the rollback marker, so the unrelated notes file is not
    // counted.
    std::set<std::string> pointFiles;
    for (const auto& entry : fs::directory_iterator(dbPath().parent_path()))
        if (entry.path().filename().string().find(".rollback-") != std::string::npos)
            pointFiles.insert(entry.path().filename().string());
    // A point has up to two identity files, so three kept points give at most 3 * 3 = 9 files, and
    // the reserved one makes 10.
    EXPECT_LE(pointFiles.size(), 3 * core::backup::kMaxRollbackPoints + 1)
        << "each kept point with its identity files, and the reserved one";
}

TEST_F(Rollback, OnlyASoundRollbackPointOfThisDatabaseIsPutBack)
{
    createBook("Dune");
    backup(archivePath());
    const auto point = *restore(archivePath(), "replace").rollbackPath;
    createBook("Kept");

    // Not a rollback point of this database: another file, another folder, a look-alike name.
    EXPECT_THAT(rollbackError(archivePath()), HasSubstr("Not a rollback point"));
    // Same file name and same content as the real point, so the folder alone must get it refused.
    const auto elsewhere = dir.path() / "elsewhere" / fs::path(point).filename();
    fs::create_directories(elsewhere.parent_path());
    fs::copy_file(point, elsewhere);
    EXPECT_THAT(rollbackError(elsewhere), HasSubstr("Not a rollback point"));
    EXPECT_THAT(rollbackError(dir.path() / "vellumora.db.rollback-yesterday"),
                HasSubstr("Not a rollback point"));

    // A point that was damaged on disk is checked before anything is replaced.
    const auto damaged = core::backup::rollbackPathFor(dbPath(), std::chrono::system_clock::now());
    // The name is a proper one, so the refusal has to come from checking the content.
    writeFile(damaged, std::string(8192, 'x'));
    EXPECT_THAT(rollbackError(damaged), HasSubstr("not a sound database"));
    // A well-formed name an hour back, for which no file was ever written.
    const auto gone = core::backup::rollbackPathFor(dbPath(), std::chrono::system_clock::now() -
                                                                  std::chrono::hours(1));
    EXPECT_THAT(rollbackError(gone), HasSubstr("no longer exists"));

    // After five refused rollbacks the library still holds both books, including the one written
    // after the restore.
    EXPECT_THAT(titles(), ElementsAre("Dune", "Kept"));
}

TEST_F(Rollback, APointOfAnOlderSchemaIsBroughtUpToDateAsItGoesIn)
{
    createBook("Dune");
    // A point made before any migration ran: a library file with no schema yet.
    const auto point = core::backup::rollbackPathFor(dbPath(), std::chrono::system_clock::now());
    {
        // Creating and dropping a table makes SQLite write a real database file with user_version
        // still 0; opening alone would leave it empty. The block closes this connection before the
        // core reads the file.
        SQLite::Database db(point.string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        db.exec("CREATE TABLE scratch (x); DROP TABLE scratch;");
    }
    core.call<protocol::RestoreFromRollbackFfi>(point.string(), dbPath().string());
    // A separate read-only connection reads the version from the live file itself. It must equal
    // the newest schema version, which shows that the migrations ran on the restored file.
    SQLite::Database live(dbPath().string(), SQLite::OPEN_READONLY);
    EXPECT_EQ(live.execAndGet("PRAGMA user_version").getInt(), core::store::latestSchemaVersion());
    EXPECT_TRUE(titles().empty());
    createBook("Writable");
    EXPECT_EQ(core.call<protocol::CountBooks>(), 1);
}
