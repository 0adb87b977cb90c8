#include "backup/backup_fixture.h"

#include "core/backup/archive_format.h"
#include "core/backup/backup_manifest.h"
#include "core/backup/backup_restorer.h"
#include "core/backup/backup_writer.h"
#include "core/backup/cover_files.h"
#include "core/backup/sqlite_copy.h"
#include "core/store/schema_migrations.h"

#include <SQLiteCpp/Database.h>
#include <gmock/gmock.h>

#include <csignal>
#include <cstring>
#include <functional>

using namespace vellumora;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
namespace fs = std::filesystem;

namespace {

class BackupIntegrity : public vellumora::testing::BackupFixture
{
protected:
    void SetUp() override
    {
        BackupFixture::SetUp();
        createBook("Dune");
        createBook("Emma");
        writeCover("1.jpg", std::string(20'000, 'c'));
    }

    // The request the backup call makes, for the tests that need to reach inside the writer.
    core::backup::BackupRequest requestFor(const fs::path& out)
    {
        core::backup::BackupRequest request;
        request.outputPath = out;
        request.secret = reinterpret_cast<const std::uint8_t*>(kSecret);
        request.secretSize = std::strlen(kSecret);
        request.unlockMode = "passphrase";
        request.libraryUuid = kLibraryUuid;
        request.prefsJson = "{}";
        request.coversDir = coversDir();
        request.databaseFile = dbPath();
        return request;
    }

    // Names in `folder` that start with `prefix`.
    static std::vector<std::string> filesStartingWith(const fs::path& folder,
                                                      const std::string& prefix)
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().filename().string().rfind(prefix, 0) == 0)
                names.push_back(entry.path().filename().string());
        return names;
    }

    // The library and its covers are exactly as SetUp left them, and no rollback point was made.
    void expectLibraryUntouched()
    {
        EXPECT_THAT(titles(), ElementsAre("Dune", "Emma"));
        EXPECT_EQ(readFile(coversDir() / "1.jpg"), std::string(20'000, 'c'));
        EXPECT_TRUE(core.call<protocol::ListAvailableRollbacksFfi>(dbPath().string()).empty());
        EXPECT_THAT(filesStartingWith(dir.path(), ".vellumora-restore-"), ::testing::IsEmpty());
    }

    // A snapshot of the live database to put into hand-made archives.
    fs::path snapshot()
    {
        const auto file = dir.path() / "snapshot.db";
        core::backup::snapshotDatabase(dbPath(), file);
        return file;
    }

    // A replace restore of archivePath() killed (a real SIGKILL) once its covers went in, just
    // before the library takes the archive.
    void killRestoreAtItsLiveGate()
    {
        EXPECT_EXIT(
            {
                core::backup::RestoreRequest request;
                request.archivePath = archivePath();
                request.secret = reinterpret_cast<const std::uint8_t*>(kSecret);
                request.secretSize = std::strlen(kSecret);
                request.mode = "replace";
                request.currentLibraryUuid = kLibraryUuid;
                request.liveDbPath = dbPath();
                request.coversDir = coversDir();
                request.liveGate = [](const fs::path&, const std::function<void()>&,
                                      const std::function<void()>&) { std::raise(SIGKILL); };
                core::backup::restoreBackup(request);
                std::_Exit(0);
            },
            ::testing::KilledBySignal(SIGKILL), "");
    }
    static core::backup::ArchiveKey key()
    {
        return core::backup::deriveArchiveKey(reinterpret_cast<const std::uint8_t*>(kSecret),
                                              std::strlen(kSecret));
    }

    core::backup::BackupManifest manifestOf(const fs::path& archive)
    {
        return core::backup::BackupManifest::fromJson(
            core::backup::ArchiveReader(archive).manifestJson());
    }

    // A genuine archive of the library (its database and digest) with hand-picked covers.
    void writeArchiveWithCovers(const fs::path& file,
                                const std::vector<std::pair<std::string, std::string>>& covers)
    {
        if (!fs::exists(archivePath("genuine.vlbackup")))
            backup(archivePath("genuine.vlbackup"));
        auto manifest = manifestOf(archivePath("genuine.vlbackup"));
        const auto database = snapshot();
        manifest.dbSha256 = core::backup::sha256OfFile(database);
        core::backup::ArchiveWriter archive(file, manifest.toJson(), key());
        archive.addFile(core::backup::EntryKind::Database, "vellumora.db", database);
        for (const auto& [name, content] : covers)
            archive.addBytes(core::backup::EntryKind::Cover, name,
                             reinterpret_cast<const std::uint8_t*>(content.data()), content.size());
        archive.commit();
    }
};

std::uint32_t manifestSizeOf(const std::string& archive)
{
    std::uint32_t size = 0;
    std::memcpy(&size, archive.data() + 10, sizeof size);
    return size;
}

} // namespace

TEST_F(BackupIntegrity, AWrongSecretIsABadSignatureAndChangesNothing)
{
    backup(archivePath());
    for (const std::string wrong :
         {"correct horse battery stapler", "", "CORRECT HORSE BATTERY STAPLE"})
        EXPECT_THAT(restoreError(archivePath(), wrong), HasSubstr("bad signature")) << wrong;
    expectLibraryUntouched();
}

TEST_F(BackupIntegrity, AnyChangedByteIsRefusedBeforeTheLibraryIsTouched)
{
    // Small messages, so that the archive holds many and the middle lies in a later one.
    auto request = requestFor(archivePath());
    request.archiveOptions.chunkSize = 4096;
    core::backup::writeBackup(request);
    const std::string original = readFile(archivePath());
    const std::size_t m = manifestSizeOf(original);
    const std::size_t header = 14 + m + 1 + 8 + 8 + 16 + 24;
    ASSERT_GT(original.size(), header + 3 * 4096);

    struct Change
    {
        const char* where;
        std::function<void(std::string&)> apply;
    };
    auto flip = [](std::size_t at) { return [at](std::string& s) { s[at] ^= 0x01; }; };
    const std::vector<Change> changes = {
        {"magic", flip(0)},
        {"layout version", flip(8)},
        {"manifest length", flip(10)},
        {"manifest", flip(14 + m / 2)},
        {"manifest digest", flip(original.find("\"db_sha256\"") + 16)},
        {"manifest padding", flip(14 + m - 1)},
        {"derivation cost", flip(14 + m + 1)},
        {"salt", flip(14 + m + 17 + 5)},
        {"stream header", flip(14 + m + 33 + 3)},
        {"first message length", flip(header)},
        {"payload start", flip(header + 4)},
        {"payload middle", flip(original.size() / 2)},
        {"last byte", flip(original.size() - 1)},
        {"truncated", [](std::string& s) { s.pop_back(); }},
        {"last message dropped", [](std::string& s) { s.resize(s.size() - 40); }},
        {"byte appended", [](std::string& s) { s.push_back('\0'); }},
    };
    for (const auto& change : changes) {
        std::string changed = original;
        change.apply(changed);
        const auto file = archivePath(std::string("changed-") + change.where + ".vlbackup");
        writeFile(file, changed);
        EXPECT_THAT(restoreError(file), HasSubstr("bad signature")) << change.where;
    }
    expectLibraryUntouched();
    // The untouched archive still restores.
    EXPECT_EQ(restore(archivePath(), "replace").booksAfter, 2);
}

TEST_F(BackupIntegrity, DerivationCostsAboveTheWritersAreRefusedBeforeDeriving)
{
    backup(archivePath());
    const std::string original = readFile(archivePath());
    const std::size_t costs = 14 + manifestSizeOf(original) + 1;
    const struct
    {
        std::uint64_t opslimit, memlimit;
    } cases[] = {
        {crypto_pwhash_OPSLIMIT_INTERACTIVE + 1, crypto_pwhash_MEMLIMIT_INTERACTIVE},
        {crypto_pwhash_OPSLIMIT_INTERACTIVE, 1ULL << 30},
        {std::uint64_t{1} << 62, crypto_pwhash_MEMLIMIT_INTERACTIVE},
        {crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_MIN - 1},
    };
    for (const auto& c : cases) {
        std::string changed = original;
        std::memcpy(changed.data() + costs, &c.opslimit, 8);
        std::memcpy(changed.data() + costs + 8, &c.memlimit, 8);
        writeFile(archivePath("costly.vlbackup"), changed);
        EXPECT_THAT(restoreError(archivePath("costly.vlbackup")),
                    HasSubstr("key parameters are damaged"))
            << c.opslimit << " " << c.memlimit;
    }
    expectLibraryUntouched();
}

TEST_F(BackupIntegrity, ACoverNamedTwiceIsRefusedAndTheCoversStay)
{
    writeArchiveWithCovers(archivePath(), {{"1.jpg", "first"}, {"1.jpg", "second"}});
    for (const std::string mode : {"replace", "merge"})
        EXPECT_THAT(restoreError(archivePath(), kSecret, mode), HasSubstr("1.jpg twice")) << mode;
    expectLibraryUntouched();
}

TEST_F(BackupIntegrity, AnArchiveOfANewerSchemaIsShownAsSuchAndRefused)
{
    const auto newer = snapshot();
    {
        SQLite::Database db(newer.string(), SQLite::OPEN_READWRITE);
        db.exec("PRAGMA user_version = 99");
    }
    auto request = requestFor(archivePath());
    request.databaseFile = newer;
    core::backup::writeBackup(request);

    const auto preview = core.call<protocol::ReadManifestFfi>(archivePath().string());
    EXPECT_EQ(preview.schemaVersion, 99);
    EXPECT_EQ(preview.currentSchemaVersion, core::store::latestSchemaVersion());
    EXPECT_THAT(restoreError(archivePath()), HasSubstr("schema_version"));
    expectLibraryUntouched();
}

TEST_F(BackupIntegrity, ADatabaseThatDoesNotMatchItsDigestIsRefused)
{
    backup(archivePath("genuine.vlbackup"));
    auto manifest = manifestOf(archivePath("genuine.vlbackup"));
    manifest.dbSha256 = std::string(64, '0');
    {
        core::backup::ArchiveWriter archive(archivePath(), manifest.toJson(), key());
        archive.addFile(core::backup::EntryKind::Database, "vellumora.db", snapshot());
        archive.commit();
    }
    EXPECT_THAT(restoreError(archivePath()), HasSubstr("db_sha256"));
    expectLibraryUntouched();
}

TEST_F(BackupIntegrity, CoversNeverLandOutsideTheCoversFolder)
{
    const auto outside = dir.path() / "outside.jpg";
    for (const std::string& name : std::vector<std::string>{
             "../outside.jpg", "thumbs/../../outside.jpg", outside.string(), "..", "a//b.jpg"}) {
        const auto file = archivePath("evil.vlbackup");
        writeArchiveWithCovers(file, {{name, "evil"}});
        EXPECT_THAT(restoreError(file), HasSubstr("outside the covers folder")) << name;
        EXPECT_FALSE(fs::exists(outside)) << name;
    }
    expectLibraryUntouched();
}

TEST(CoverNames, OnlyRelativeNamesInsideTheFolderAreSafe)
{
    using core::backup::isSafeCoverName;
    for (const std::string ok : {"1.jpg", "thumbs/1.jpg", "a.b/c..jpg", "..jpg"})
        EXPECT_TRUE(isSafeCoverName(ok)) << ok;
    for (const std::string& bad :
         std::vector<std::string>{"", "/etc/passwd", "../x", "a/../../x", "a/./b", "a//b", "a/",
                                  "C:evil", "a\\..\\b", "a\nb", ".."})
        EXPECT_FALSE(isSafeCoverName(bad)) << bad;
}

TEST_F(BackupIntegrity, AWriterKilledMidWriteLeavesTheFinalNameAsItWas)
{
    backup(archivePath());
    const auto before = readFile(archivePath());
    EXPECT_EXIT(
        {
            auto request = requestFor(archivePath());
            request.archiveOptions.chunkSize = 4096;
            request.archiveOptions.afterMessage = [](std::uint64_t written) {
                if (written > 3 * 4096)
                    std::raise(SIGKILL);
            };
            core::backup::writeBackup(request);
            std::_Exit(0);
        },
        ::testing::KilledBySignal(SIGKILL), "");
    EXPECT_EQ(readFile(archivePath()), before);
    // The half-written archive lies under its temporary name only.
    EXPECT_THAT(filesStartingWith(archivePath().parent_path(), "library.vlbackup.part-"),
                ::testing::SizeIs(1));
    EXPECT_EQ(core.call<protocol::ReadManifestFfi>(archivePath().string()).booksCount, 2);

    // The next run under that name clears what the killed one left.
    backup(archivePath());
    EXPECT_THAT(filesStartingWith(archivePath().parent_path(), "library.vlbackup.part-"),
                ::testing::IsEmpty());
}

// A restore killed once the archive's covers went in, before the library took the archive: the
// next restore (or the core's next start) first puts the covers folder back as it was, the
// replaced cover included, whatever becomes of that restore itself.
TEST_F(BackupIntegrity, ARestoreKilledHalfWayLeavesNoCoversOfTheArchive)
{
    writeArchiveWithCovers(archivePath(), {{"1.jpg", "from the archive"}, {"2.jpg", "new"}});
    killRestoreAtItsLiveGate();
    ASSERT_EQ(readFile(coversDir() / "1.jpg"), "from the archive") << "the covers were in";
    ASSERT_TRUE(fs::exists(coversDir() / "2.jpg"));

    EXPECT_THAT(restoreError(archivePath(), "not the secret"), HasSubstr("bad signature"));
    expectLibraryUntouched();
    EXPECT_FALSE(fs::exists(coversDir() / "2.jpg"));
    EXPECT_THAT(filesStartingWith(dir.path(), ".covers-restore-"), ::testing::IsEmpty());
    EXPECT_FALSE(fs::exists(core::backup::coverJournalFor(dbPath())));

    // A restore that ends keeps its covers, and leaves no journal to undo them later.
    restore(archivePath(), "replace");
    EXPECT_EQ(readFile(coversDir() / "1.jpg"), "from the archive");
    EXPECT_FALSE(fs::exists(core::backup::coverJournalFor(dbPath())));
    core::backup::recoverCoverInstall(core::backup::coverJournalFor(dbPath()));
    EXPECT_EQ(readFile(coversDir() / "2.jpg"), "new");
}

// A restore killed with the archive staged beside the library: the core's next start removes
// the staging folder (and puts the covers back), whatever restore comes later or never.
TEST_F(BackupIntegrity, TheStartAfterAKilledRestoreRemovesItsStagingFolder)
{
    writeArchiveWithCovers(archivePath(), {{"1.jpg", "from the archive"}});
    killRestoreAtItsLiveGate();
    ASSERT_THAT(filesStartingWith(dbPath().parent_path(), ".vellumora-restore-"),
                ::testing::SizeIs(1));
    restartCore();
    EXPECT_THAT(filesStartingWith(dbPath().parent_path(), ".vellumora-restore-"),
                ::testing::IsEmpty());
    EXPECT_EQ(readFile(coversDir() / "1.jpg"), std::string(20'000, 'c'));
    expectLibraryUntouched();
}

TEST_F(BackupIntegrity, AFailedWriteLeavesNoFileBehind)
{
    auto request = requestFor(archivePath());
    request.archiveOptions.chunkSize = 4096;
    request.archiveOptions.afterMessage = [](std::uint64_t written) {
        if (written > 2 * 4096)
            throw core::CoreError("disk full");
    };
    EXPECT_THROW(core::backup::writeBackup(request), core::CoreError);
    EXPECT_FALSE(fs::exists(archivePath()));
    EXPECT_THAT(filesStartingWith(archivePath().parent_path(), "library.vlbackup"),
                ::testing::IsEmpty());
    // Nor the plain snapshot beside the database.
    EXPECT_THAT(filesStartingWith(dir.path(), ".vellumora-backup-"), ::testing::IsEmpty());
}

TEST_F(BackupIntegrity, RequestsThatCannotBeHonouredAreRefused)
{
    auto writeError = [&](const std::string& secret, const std::string& mode) {
        return errorOf<protocol::WriteBackupFfi>(archivePath().string(), bytesOf(secret), mode,
                                                 std::string(kLibraryUuid), false,
                                                 std::string("{}"), coversDir().string());
    };
    EXPECT_THAT(writeError("", "passphrase"), HasSubstr("secret is required"));
    EXPECT_THAT(writeError(kSecret, "pin"), HasSubstr("Unknown unlock mode"));
    EXPECT_FALSE(fs::exists(archivePath()));

    backup(archivePath());
    EXPECT_THAT(restoreError(archivePath(), kSecret, "overwrite"),
                HasSubstr("Unknown restore mode"));

    writeFile(dir.path() / "notes.vlbackup", "just some text, not an archive");
    EXPECT_THAT(errorOf<protocol::ReadManifestFfi>((dir.path() / "notes.vlbackup").string()),
                HasSubstr("Not a Vellumora backup archive"));
    EXPECT_THAT(restoreError(dir.path() / "notes.vlbackup"), HasSubstr("bad signature"));
    EXPECT_THAT(errorOf<protocol::ReadManifestFfi>((dir.path() / "missing.vlbackup").string()),
                HasSubstr("Cannot open"));
    expectLibraryUntouched();
}
