// What restoring a backup or a rollback point does to the operation log: a replace brings back
// the archive's log with its library, a merge logs what it added, a rollback brings back the log
// of the point's moment. The log always describes the rows the library holds.

#include "backup/backup_fixture.h"

#include "protocol/calls/note_calls.h"
#include "protocol/calls/operation_log_calls.h"
#include "protocol/calls/system_calls.h"

#include <gmock/gmock.h>

using namespace vellumora;
using ::testing::UnorderedElementsAre;

namespace {

class OperationLogRestore : public vellumora::testing::BackupFixture
{
protected:
    std::vector<protocol::CoreOperationLogEntry> log()
    {
        return core.call<protocol::OperationLogList>(std::nullopt, std::nullopt, std::nullopt,
                                                     std::nullopt, std::optional<std::uint64_t>(0),
                                                     std::optional<std::uint64_t>(500));
    }
    std::vector<std::string> summaries()
    {
        std::vector<std::string> out;
        for (const auto& e : log())
            out.push_back(e.entityType + " " + e.operation + " " + std::to_string(e.entityId));
        return out;
    }
    std::int32_t bookId(const std::string& title)
    {
        const auto books = core.call<protocol::GetAllBooks>(
            protocol::Unset{}, std::optional<std::string>(title), std::optional<std::string>());
        EXPECT_EQ(books.size(), 1u) << title;
        return books.empty() ? 0 : *books[0].id;
    }
    static std::string id(std::int32_t value) { return std::to_string(value); }
};

} // namespace

TEST_F(OperationLogRestore, ReplaceBringsBackTheArchivesLogAndRollbackTheOneBefore)
{
    const auto dune = createBook("Dune");
    backup(archivePath());
    const auto atBackup = log();

    createBook("Emma");
    core.call<protocol::DeleteBook>(*dune.id);
    const auto beforeRestore = log();

    const auto summary = restore(archivePath(), "replace");
    EXPECT_EQ(log(), atBackup);
    EXPECT_EQ(core.call<protocol::OperationLogStats>().total, atBackup.size());

    ASSERT_TRUE(summary.rollbackPath.has_value());
    core.call<protocol::RestoreFromRollbackFfi>(*summary.rollbackPath, dbPath().string());
    EXPECT_EQ(log(), beforeRestore);
}

TEST_F(OperationLogRestore, MergeLogsWhatItAddsInTheLibrarysOwnIds)
{
    const auto dune = createBook("Dune", R"(["Fiction"])");
    core.call<protocol::CreateBookNote>(*dune.id, std::string("Spice"), std::nullopt);
    core.call<protocol::CreateTag>(std::string("Fiction"), std::nullopt);
    backup(archivePath());

    core.call<protocol::ResetApp>(); // empties the log with the library
    const auto emma = createBook("Emma");
    restore(archivePath(), "merge", kSecret, false, std::nullopt);

    const auto duneNow = bookId("Dune");
    EXPECT_NE(duneNow, *dune.id); // ids are not reused after a reset
    const auto notes = core.call<protocol::GetBookNotes>(duneNow);
    ASSERT_EQ(notes.size(), 1u);
    const auto tags = core.call<protocol::GetAllTags>();
    ASSERT_EQ(tags.size(), 1u);
    EXPECT_THAT(summaries(), UnorderedElementsAre(
                                 "book INSERT " + id(*emma.id), "book INSERT " + id(duneNow),
                                 "note INSERT " + id(notes[0].id), "tag INSERT " + id(tags[0].id)));
}
