/*
 * Checks which path resolveDatabasePath() returns, and what happens to the files and the migration
 * flag, when the database belongs in the support folder but may still lie in the documents folder.
 * Each test lays out real files as a starting state, resolves the path and reads the disk back. In
 * these cases the flag is set whenever the new path is returned and stays unset when the old one
 * is kept, so a failed move can be tried again.
 */
#include "app/services/app_services_fixture.h"

#include "ui/frame/startup/platform_initializer.h"

#include <QDir>
#include <QFile>

using namespace vellumora;
using namespace vellumora::testing;

namespace {

class DatabaseLocation : public AppServicesTest
{
protected:
    void SetUp() override
    {
        AppServicesTest::SetUp();
        // Only the old folder is made here; the support folder appears when write() or the code
        // under test needs it.
        ASSERT_TRUE(QDir().mkpath(docs()));
    }
    QString docs() const { return path("Documents"); }
    QString support() const { return path("data/Vellumora"); }
    QString oldDb() const { return docs() + "/vellumora.db"; }
    QString newDb() const { return support() + "/vellumora.db"; }
    // Each call gives a new initializer, so only the preferences and the files on disk carry over
    // from one resolution to the next.
    PlatformInitializer init() { return PlatformInitializer(prefs(), {docs(), support()}); }

    static void write(const QString& file, const QByteArray& content)
    {
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    // A missing file reads as empty, so tests that need its absence ask for its existence instead.
    static QByteArray read(const QString& file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    bool flagSet()
    {
        return prefs().getBool(PlatformInitializer::kMigrationDoneKey).value_or(false);
    }
};

TEST_F(DatabaseLocation, FreshInstallAndExistingNewDatabaseUseTheNewPath)
{
    EXPECT_EQ(init().resolveDatabasePath(), newDb());
    EXPECT_TRUE(flagSet());

    // With the flag still set, the next call would return the new path without examining the
    // files.
    prefs().remove(PlatformInitializer::kMigrationDoneKey);
    write(newDb(), "new");
    LogCapture log;
    EXPECT_EQ(init().resolveDatabasePath(), newDb());
    EXPECT_EQ(log.count("DB Migration: No old DB, using existing DB at new path"), 1);
    EXPECT_EQ(read(newDb()), "new");
}

TEST_F(DatabaseLocation, MovesTheDatabaseWithThePresentCompanions)
{
    // There is no -shm file on purpose: a companion that is absent is neither an error nor created
    // at the new path.
    write(oldDb(), "main database");
    write(oldDb() + "-wal", "wal");
    write(oldDb() + "-journal", "journal");
    EXPECT_EQ(init().resolveDatabasePath(), newDb());
    EXPECT_TRUE(flagSet());
    EXPECT_EQ(read(newDb()), "main database");
    EXPECT_EQ(read(newDb() + "-wal"), "wal");
    EXPECT_EQ(read(newDb() + "-journal"), "journal");
    EXPECT_FALSE(QFileInfo::exists(newDb() + "-shm"));
    for (const char* suffix : {"", "-wal", "-journal"})
        EXPECT_FALSE(QFileInfo::exists(oldDb() + suffix)) << suffix;
    EXPECT_TRUE(QDir(support()).entryList({"*.migrating"}, QDir::Files).isEmpty());
}

TEST_F(DatabaseLocation, AFailedCompanionCopyFailsTheMoveAndKeepsTheOldPath)
{
    // The main file and the journal could be copied, but one bad companion undoes the whole move.
    // Splitting a database from its -wal or -journal could lose or corrupt data, so the old set
    // stays complete.
    write(oldDb(), "main database");
    write(oldDb() + "-journal", "journal");
    // A companion that cannot be copied (a folder where a file should be).
    ASSERT_TRUE(QDir().mkpath(oldDb() + "-wal"));

    LogCapture log;
    EXPECT_EQ(init().resolveDatabasePath(), oldDb());
    EXPECT_FALSE(flagSet());
    EXPECT_EQ(log.count("DB Migration: Migration failed, falling back to old path"), 1);
    EXPECT_TRUE(QDir(support()).entryList(QDir::Files).isEmpty()) << "every copy removed";
    EXPECT_EQ(read(oldDb() + "-journal"), "journal");
    EXPECT_EQ(read(oldDb()), "main database");
}

TEST_F(DatabaseLocation, BothDatabasesKeepTheNewOneAndSetTheOldAside)
{
    write(oldDb(), "old");
    write(oldDb() + "-wal", "old wal");
    write(newDb(), "new, in use");
    EXPECT_EQ(init().resolveDatabasePath(), newDb());
    EXPECT_TRUE(flagSet());
    EXPECT_EQ(read(newDb()), "new, in use");
    // The old -wal belongs to the old database and must not end up beside the new one; it is set
    // aside under the same suffix as its main file.
    EXPECT_FALSE(QFileInfo::exists(newDb() + "-wal"));
    EXPECT_EQ(read(oldDb() + PlatformInitializer::kAsideSuffix), "old");
    EXPECT_EQ(read(oldDb() + "-wal" + PlatformInitializer::kAsideSuffix), "old wal");
    EXPECT_FALSE(QFileInfo::exists(oldDb()));
}

TEST_F(DatabaseLocation, ACompanionAlreadyAtTheNewPathIsNeverOverwritten)
{
    write(oldDb(), "old");
    write(oldDb() + "-wal", "old wal");
    // A stray companion without a main database is enough to refuse the move, and the old database
    // stays in use.
    write(newDb() + "-wal", "someone else's wal");
    EXPECT_EQ(init().resolveDatabasePath(), oldDb());
    EXPECT_FALSE(flagSet());
    EXPECT_EQ(read(newDb() + "-wal"), "someone else's wal");
    EXPECT_FALSE(QFileInfo::exists(newDb()));
    EXPECT_EQ(read(oldDb()), "old");
}

TEST_F(DatabaseLocation, SetFlagAndIdenticalPaths)
{
    // The flag alone decides: the new path is returned although no database exists there.
    prefs().setBool(PlatformInitializer::kMigrationDoneKey, true);
    write(oldDb(), "left behind");
    EXPECT_EQ(init().resolveDatabasePath(), newDb());
    EXPECT_EQ(read(oldDb()), "left behind") << "the old location is not examined";

    // Cleared so that the comparison of the two folders is reached. Both are now the support
    // folder, so old and new path are the same file and the flag is set without a move.
    prefs().remove(PlatformInitializer::kMigrationDoneKey);
    PlatformInitializer same(prefs(), {support(), support()});
    LogCapture log;
    EXPECT_EQ(same.resolveDatabasePath(), newDb());
    EXPECT_EQ(log.count("DB Migration: Paths are identical, no migration needed"), 1);
    EXPECT_TRUE(flagSet());
}

} // namespace
