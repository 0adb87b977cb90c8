/*
 * Backs up a small library to an archive, changes the open library or switches to another one,
 * restores the archive in replace or merge mode, and compares books, notes, shelves, cover files
 * and the returned summary with what is expected. Calls go to the database that was opened last,
 * so a test that calls InitBackend with another path turns the later calls towards that library.
 * Covers are plain files beside the database and are checked on disk. The backup has to come
 * before the edits, since what it captured is the measure for what comes back.
 */
#include "backup/backup_fixture.h"

#include "core/core_context.h"
#include "core/store/schema_migrations.h"
#include "protocol/calls/system_calls.h"

#include <gmock/gmock.h>
#include <nlohmann/json.hpp>

using namespace vellumora;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;

namespace {

// Adds the sample content on top of the shared backup fixture. The counts expected in the tests
// follow from fillLibrary, so a book, tag or cover added there changes them.
class BackupRoundTrip : public vellumora::testing::BackupFixture
{
protected:
    // Two books with a note and a shelf, and two covers (one in a sub-folder).
    void fillLibrary()
    {
        addShelves();
        // The subject spells the same path as the two tags made by addShelves, so the library
        // still counts two tags and not more.
        const auto dune = createBook("Dune", R"(["Fiction > Classics"])");
        createBook("Emma");
        core.call<protocol::CreateBookNote>(*dune.id, std::string("Spice must flow"),
                                            std::optional<std::int32_t>(12));
        writeCover("1.jpg", "cover of dune");
        // Same file name as the cover above, in a sub-folder: a backup that kept only file names
        // would let one overwrite the other.
        writeCover("thumbs/1.jpg", "small cover of dune");
    }

    void addShelves()
    {
        // The first tag has no parent; its returned id then places "Classics" under it.
        const auto fiction =
            core.call<protocol::CreateTag>(std::string("Fiction"), std::optional<std::int32_t>());
        core.call<protocol::CreateTag>(std::string("Classics"),
                                       std::optional<std::int32_t>(fiction.id));
    }

    // Gathers the notes of every book the title filter returns, so a duplicated book would show up
    // as duplicated notes. No match gives an empty list.
    std::vector<std::string> notesOf(const std::string& title)
    {
        std::vector<std::string> notes;
        const auto books = core.call<protocol::GetAllBooks>(
            protocol::Unset{}, std::optional<std::string>(title), std::optional<std::string>());
        for (const auto& book : books)
            for (const auto& note : core.call<protocol::GetBookNotes>(*book.id))
                notes.push_back(note.content);
        // Sorted by text, so that expectations do not depend on the order in which notes were
        // added or merged.
        std::sort(notes.begin(), notes.end());
        return notes;
    }
};

} // namespace

TEST_F(BackupRoundTrip, ManifestIsReadableWithoutTheSecretAndMatchesTheSummary)
{
    fillLibrary();
    const auto summary = backup(archivePath());
    EXPECT_EQ(summary.archivePath, archivePath().string());
    // The size is read from the finished file, so the summary must count everything written, up to
    // the last byte. The cast only matches the signed field.
    EXPECT_EQ(summary.archiveSizeBytes,
              static_cast<std::int64_t>(std::filesystem::file_size(archivePath())));
    EXPECT_EQ(summary.booksCount, 2);
    EXPECT_EQ(summary.tagsCount, 2); // "Fiction" and "Classics" under it
    EXPECT_EQ(summary.coversCount, 2);
    EXPECT_FALSE(summary.identityIncluded);
    EXPECT_EQ(nlohmann::json::parse(summary.manifestJson).at("library_uuid"), kLibraryUuid);

    // Takes the path alone: the preview must work before anyone has entered the secret.
    const auto preview = core.call<protocol::ReadManifestFfi>(archivePath().string());
    EXPECT_EQ(preview.formatVersion, "2");
    // The archive was just written by this same core, so its schema version and the one the core
    // supports are equal here.
    EXPECT_EQ(preview.schemaVersion, core::store::latestSchemaVersion());
    EXPECT_EQ(preview.currentSchemaVersion, core::store::latestSchemaVersion());
    EXPECT_THAT(preview.exportedAt,
                MatchesRegex("[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}(\\.[0-9]+)?Z"));
    // The archive and the summary must carry one and the same time; taking the clock twice could
    // make them differ.
    EXPECT_EQ(preview.exportedAt, summary.exportedAt);
    EXPECT_EQ(preview.libraryUuid, kLibraryUuid);
    EXPECT_EQ(preview.unlockKind, "passphrase");
    EXPECT_FALSE(preview.appVersion.empty());
    EXPECT_EQ(preview.booksCount, 2);
    EXPECT_EQ(preview.authorsCount, 0); // neither book has an author
    EXPECT_EQ(preview.copiesCount, 0);
    EXPECT_EQ(preview.coversCount, 2);
    EXPECT_THAT(preview.dbSha256, MatchesRegex("[0-9a-f]{64}"));

    // Nothing else of the library is readable in clear.
    EXPECT_THAT(readFile(archivePath()), ::testing::Not(HasSubstr("Spice must flow")));
    // This text is also part of "small cover of dune", so the one search covers both cover files.
    EXPECT_THAT(readFile(archivePath()), ::testing::Not(HasSubstr("cover of dune")));
}

TEST_F(BackupRoundTrip, ReplaceBringsBackTheArchivedLibraryIntoTheOpenDatabase)
{
    fillLibrary();
    backup(archivePath());

    // The library moves on after the backup.
    const auto books = core.call<protocol::GetAllBooks>(
        protocol::Unset{}, std::optional<std::string>("Emma"), std::optional<std::string>());
    core.call<protocol::DeleteBook>(*books.at(0).id);
    // One book deleted and one added leaves two, the same number as in the archive. The count
    // after the restore therefore proves little, and the titles have to be compared.
    createBook("Persuasion");
    writeCover("1.jpg", "a newer cover");
    writeCover("2.jpg", "cover of persuasion");
    // Read after the last edit and just before the restore; taken earlier, the edits themselves
    // could explain the difference checked below.
    const auto watermarkBefore = core.call<protocol::LatestUserDataChangeAtFfi>();

    const auto summary = restore(archivePath(), "replace");
    EXPECT_EQ(summary.mode, "replace");
    EXPECT_EQ(summary.booksAfter, 2);
    // Replace counts both archived covers, although the thumbnail on disk had not changed. A merge
    // counts only those it had to bring back.
    EXPECT_EQ(summary.coversRestored, 2);
    EXPECT_EQ(summary.prefsJson, R"({"languageCode":"fr"})");
    EXPECT_TRUE(summary.sameDevice);
    EXPECT_FALSE(summary.identityRestored);
    EXPECT_EQ(summary.libraryUuidAction, "keep");
    EXPECT_FALSE(summary.restoredLibraryUuid);
    // Stops the test here when there is no path, because the next line dereferences it.
    ASSERT_TRUE(summary.rollbackPath);
    EXPECT_TRUE(std::filesystem::exists(*summary.rollbackPath));

    // The core's own open connections see the restored library at once.
    EXPECT_THAT(titles(), ElementsAre("Dune", "Emma"));
    EXPECT_THAT(notesOf("Dune"), ElementsAre("Spice must flow"));
    EXPECT_EQ(core.call<protocol::GetAllTags>().size(), 2u);
    EXPECT_EQ(readFile(coversDir() / "1.jpg"), "cover of dune");
    EXPECT_EQ(readFile(coversDir() / "thumbs/1.jpg"), "small cover of dune");
    // A cover the archive does not know stays (the rollback point may still need it).
    EXPECT_EQ(readFile(coversDir() / "2.jpg"), "cover of persuasion");
    // The automatic backup must see that the data changed.
    EXPECT_NE(core.call<protocol::LatestUserDataChangeAtFfi>(), watermarkBefore);

    // And it is still a sound library after a restart, writable as before.
    restartCore();
    EXPECT_THAT(titles(), ElementsAre("Dune", "Emma"));
    createBook("After restore");
    EXPECT_EQ(core.call<protocol::CountBooks>(), 3);
}

TEST_F(BackupRoundTrip, MergeAddsWhatIsMissingAndKeepsWhatIsThere)
{
    fillLibrary();
    backup(archivePath());

    // After the backup: a note added and a title edited (the same book for the merge), a book
    // deleted, another added, a cover changed and one lost.
    auto dune =
        core.call<protocol::GetAllBooks>(protocol::Unset{}, std::optional<std::string>("Dune"),
                                         std::optional<std::string>())
            .at(0);
    core.call<protocol::CreateBookNote>(*dune.id, std::string("Second reading"),
                                        std::optional<std::int32_t>());
    // With the title changed, the archived "Dune" can no longer be found by its title, yet it must
    // still be taken for this book.
    dune.title = "Dune, annotated";
    core.call<protocol::UpdateBook>(*dune.id, dune);
    const auto emma = core.call<protocol::GetAllBooks>(
        protocol::Unset{}, std::optional<std::string>("Emma"), std::optional<std::string>());
    core.call<protocol::DeleteBook>(*emma.at(0).id);
    createBook("Persuasion");
    writeCover("1.jpg", "a newer cover");
    std::filesystem::remove(coversDir() / "thumbs/1.jpg");

    const auto summary = restore(archivePath(), "merge");
    EXPECT_EQ(summary.mode, "merge");
    // "Dune, annotated" and "Persuasion" are here and "Emma" comes back: 2 + 1 = 3. A "Dune" that
    // was not recognised would make it 4.
    EXPECT_EQ(summary.booksAfter, 3);
    EXPECT_EQ(summary.coversRestored, 1); // only the lost thumbnail
    EXPECT_TRUE(summary.rollbackPath);
    EXPECT_THAT(titles(), ElementsAre("Dune, annotated", "Emma", "Persuasion"));
    EXPECT_THAT(notesOf("Dune, annotated"), ElementsAre("Second reading", "Spice must flow"));
    // The opposite of replace: a cover that exists keeps its newer content, even though the
    // archive holds another.
    EXPECT_EQ(readFile(coversDir() / "1.jpg"), "a newer cover");
    EXPECT_EQ(readFile(coversDir() / "thumbs/1.jpg"), "small cover of dune");

    // Merging the same archive again adds nothing.
    EXPECT_EQ(restore(archivePath(), "merge").booksAfter, 3);
    EXPECT_THAT(notesOf("Dune, annotated"), ElementsAre("Second reading", "Spice must flow"));
    EXPECT_EQ(core.call<protocol::GetAllTags>().size(), 2u);
}

TEST_F(BackupRoundTrip, MergeOfAnotherLibraryMatchesBooksByIsbnOrTitleAndShelvesByPath)
{
    auto book = bookNamed("Dune", std::string(R"(["Fiction > Classics"])"));
    // Written with hyphens here and without them in the other library, so the match must compare
    // ISBNs regardless of hyphens.
    book.isbn = "978-0441013593";
    core.call<protocol::CreateBook>(book);
    auto emma = bookNamed("Emma");
    emma.author = "Jane Austen";
    core.call<protocol::CreateBook>(emma);
    createBook("Persuasion");
    addShelves();
    backup(archivePath());

    // Another library: its ids mean nothing here.
    const auto other = dir.path() / "other" / "vellumora.db";
    core.call<protocol::InitBackend>(other.string());
    // The title differs on purpose, which leaves the ISBN as the only way to match this book.
    auto dune = bookNamed("Dune (2nd edition title)", std::string(R"(["fiction"])"));
    dune.isbn = "9780441013593";
    core.call<protocol::CreateBook>(dune);
    // Differs from the archived "Emma" in case and outer spaces, and its author in case; title and
    // author must still match.
    auto upper = bookNamed(" EMMA ");
    upper.author = "jane austen";
    core.call<protocol::CreateBook>(upper);
    core.call<protocol::CreateTag>(std::string("fiction"), std::optional<std::int32_t>());

    // Called directly because the library id and database path are those of the second library.
    // The id differs from the archive's, which is why sameDevice is false.
    const auto summary = core.call<protocol::RestoreBackupFfi>(
        archivePath().string(), bytesOf(kSecret), std::string("merge"), false,
        std::optional<std::string>("another-library"), other.string(), coversDir().string());
    EXPECT_FALSE(summary.sameDevice);
    // Two books are matched and only "Persuasion" is new: 2 + 1 = 3. Matched books keep the titles
    // they have here.
    EXPECT_EQ(summary.booksAfter, 3);
    EXPECT_THAT(titles(), ElementsAre(" EMMA ", "Dune (2nd edition title)", "Persuasion"));
    // "Fiction" exists (in another case): only "Classics" is added under it.
    const auto tags = core.call<protocol::GetAllTags>();
    ASSERT_EQ(tags.size(), 2u);
    // Found by having no parent, so the lookup does not depend on which spelling of the name was
    // kept.
    const auto fiction =
        std::find_if(tags.begin(), tags.end(), [](const auto& t) { return !t.parentId; });
    const auto classics =
        std::find_if(tags.begin(), tags.end(), [](const auto& t) { return t.name == "Classics"; });
    ASSERT_NE(classics, tags.end());
    EXPECT_EQ(classics->parentId, fiction->id);
}

TEST_F(BackupRoundTrip, IdentityTravelsOnlyWhenAskedAndAdoptedOnlyWithIt)
{
    core.call<protocol::InitIdentityFfi>(std::string(kLibraryUuid));
    // Kept from the original library, to be compared with the keys opened after the restore.
    const auto keys = core.call<protocol::GetPublicKeysFfi>();
    createBook("Dune");
    EXPECT_FALSE(backup(archivePath("plain.vlbackup")).identityIncluded);
    EXPECT_TRUE(backup(archivePath("full.vlbackup"), kSecret, true).identityIncluded);
    EXPECT_TRUE(core.call<protocol::ReadManifestFfi>(archivePath("full.vlbackup").string())
                    .identityIncluded);

    // A new installation restores both into its own, fresh library.
    const auto fresh = dir.path() / "fresh" / "vellumora.db";
    core.call<protocol::InitBackend>(fresh.string());
    // Asks for the identity with both archives, so any difference in the result comes from what
    // the archive contains.
    auto restoreInto = [&](const std::string& archive) {
        return core.call<protocol::RestoreBackupFfi>(
            archivePath(archive).string(), bytesOf(kSecret), std::string("replace"), true,
            std::optional<std::string>("fresh-uuid"), fresh.string(),
            (dir.path() / "fresh" / "covers").string());
    };
    // Goes first, while the new installation has no identity yet: asking for one that the archive
    // lacks is no error, and the library keeps its own id.
    const auto plain = restoreInto("plain.vlbackup");
    EXPECT_FALSE(plain.identityRestored);
    EXPECT_EQ(plain.libraryUuidAction, "keep");
    EXPECT_FALSE(plain.sameDevice);

    const auto full = restoreInto("full.vlbackup");
    EXPECT_TRUE(full.identityRestored);
    EXPECT_EQ(full.libraryUuidAction, "set");
    // The id is handed back to the caller, and the identity is opened below with that same id.
    EXPECT_EQ(full.restoredLibraryUuid, kLibraryUuid);
    // After the restart the application makes, the identity opens with the restored key file.
    core::CoreContext::instance().reset();
    core.call<protocol::InitBackend>(fresh.string());
    core.call<protocol::InitIdentityFfi>(std::string(kLibraryUuid));
    EXPECT_EQ(core.call<protocol::GetPublicKeysFfi>(), keys);
    // Two replaces in a row still leave one book, since each puts the archived library in place of
    // the open one.
    EXPECT_EQ(core.call<protocol::CountBooks>(), 1);
}
