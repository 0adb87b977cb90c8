// Applying other devices' operations to the user's tables, and which tables device sync knows.

#include "core/devices/linked_device_repository.h"
#include "core/devices/sync/operation_applier.h"
#include "core/devices/sync/sync_queue.h"
#include "core/devices/sync/sync_review.h"
#include "core/store/collections/shelf_repository.h"
#include "core/store/schema_sql.h"
#include "support/core_fixture.h"

#include <SQLiteCpp/Statement.h>
#include <gmock/gmock.h>

using namespace vellumora;
using namespace vellumora::core::devices;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

class OperationApply : public ::testing::Test
{
protected:
    // Applies in a transaction of its own; answers the error text, empty on success.
    std::string apply(const SyncOperation& operation)
    {
        try {
            db->write([&](SQLite::Database& connection) {
                OperationApplier(SyncedTables::load(connection)).apply(connection, operation);
            });
            return {};
        } catch (const std::exception& e) {
            return e.what();
        }
    }

    std::string query(const std::string& sql)
    {
        return db->read([&](SQLite::Database& connection) {
            SQLite::Statement stmt(connection, sql);
            std::string rows;
            while (stmt.executeStep()) {
                for (int i = 0; i < stmt.getColumnCount(); ++i)
                    rows += (i ? "|" : "") + stmt.getColumn(i).getString();
                rows += ";";
            }
            return rows;
        });
    }

    vellumora::testing::TempDir dir;
    std::shared_ptr<core::store::Database> db =
        core::store::Database::open(dir.path() / "vellumora.db");
};

SyncOperation op(std::string entity, std::int64_t id, std::string operation,
                 std::optional<std::string> payload)
{
    return {1,
            std::move(entity),
            id,
            std::move(operation),
            std::move(payload),
            "2024-05-01T09:30:00.000Z"};
}

} // namespace

TEST(SyncedTablesDescription, ReadFromTheLogTriggers)
{
    // The helper writes the insert trigger first.
    const auto triggers =
        core::store::operationLogTriggers("shares", "share", {"name", "kind"}, "uuid");
    const auto described =
        SyncedTables::fromTrigger("shares", triggers.substr(0, triggers.find(";\n")));
    ASSERT_TRUE(described);
    EXPECT_EQ(described->entityType, "share");
    EXPECT_EQ(described->textIdColumn, "uuid");
    EXPECT_EQ(described->keyColumn(), "uuid");
    EXPECT_THAT(described->columns, ElementsAre("name", "kind"));
    // The entity name before the row's id is not a column.
    const auto books = core::store::operationLogTriggers("books", "book", {"id", "title"});
    EXPECT_THAT(SyncedTables::fromTrigger("books", books.substr(0, books.find(";\n")))->columns,
                ElementsAre("id", "title"));
    EXPECT_FALSE(SyncedTables::fromTrigger("x", "CREATE TRIGGER x AFTER INSERT ON x BEGIN END"));
}

TEST_F(OperationApply, TablesWithLogTriggersParentsFirst)
{
    const auto tables =
        db->read([](SQLite::Database& connection) { return SyncedTables::load(connection); });
    std::vector<std::string> order;
    for (const auto& table : tables.all())
        order.push_back(table.table);
    const auto at = [&](const std::string& name) {
        return std::find(order.begin(), order.end(), name) - order.begin();
    };
    ASSERT_NE(tables.byEntityType("book"), nullptr);
    ASSERT_NE(tables.byEntityType("note"), nullptr);
    ASSERT_NE(tables.byEntityType("tag"), nullptr);
    EXPECT_LT(at("books"), at("book_notes"));
    EXPECT_EQ(tables.byEntityType("book")->table, "books");
    EXPECT_EQ(tables.byEntityType("operation_log"), nullptr);
}

TEST_F(OperationApply, InsertUpdateAndDeleteARow)
{
    EXPECT_EQ(
        apply(
            op("tag", 7, "INSERT",
               R"({"id":7,"name":"Énigmes","parent_id":null,"created_at":"c","updated_at":"u"})")),
        "");
    EXPECT_EQ(query("SELECT id, name, name_key FROM tags"), "7|Énigmes|énigmes;");
    // The derived folded name follows a rename.
    const std::string renamed =
        R"({"id":7,"name":"Polars","parent_id":null,"created_at":"c","updated_at":"v"})";
    EXPECT_EQ(apply(op("tag", 7, "UPDATE", renamed)), "");
    // The same row created again changes nothing; another device's different row under the same
    // number never replaces the one here.
    EXPECT_EQ(apply(op("tag", 7, "INSERT", renamed)), "");
    EXPECT_THAT(
        apply(op("tag", 7, "INSERT",
                 R"({"id":7,"name":"Essais","parent_id":null,"created_at":"c","updated_at":"w"})")),
        HasSubstr("Another tag #7 already exists on this device"));
    EXPECT_EQ(query("SELECT id, name, name_key, updated_at FROM tags"), "7|Polars|polars|v;");
    EXPECT_EQ(apply(op("tag", 7, "DELETE", R"({"id":7})")), "");
    EXPECT_EQ(query("SELECT count(*) FROM tags"), "0;");
    // Deleting what is already gone is what was asked.
    EXPECT_EQ(apply(op("tag", 7, "DELETE", R"({"id":7})")), "");
}

TEST_F(OperationApply, OnlyLoggedColumnsOfLoggedTablesAreWritten)
{
    const std::string book =
        R"({"id":3,"title":"T","shelf_position":1,"created_at":"c","updated_at":"u","owned":1,)"
        R"("private":0,"hub_cover_upload_failed_at":"x","title\" = 'y'; --":"z","subjects":"[\"A\"]"})";
    EXPECT_EQ(apply(op("book", 3, "INSERT", book)), "");
    EXPECT_EQ(query("SELECT title, hub_cover_upload_failed_at IS NULL FROM books"), "T|1;");
    EXPECT_EQ(query("SELECT book_id, subject_key FROM book_subjects"), "3|a;");

    const std::vector<std::pair<SyncOperation, const char*>> refused = {
        {op("settings", 1, "INSERT", R"({"id":1})"), "Unknown entity type"},
        {op("books; DROP TABLE books", 1, "INSERT", R"({"id":1})"), "Unknown entity type"},
        {op("book", 3, "MERGE", R"({"id":3})"), "Unknown operation"},
        {op("book", 3, "UPDATE", "not json"), "not a JSON object"},
        {op("book", 3, "UPDATE", std::nullopt), "not a JSON object"},
        {op("book", 4, "UPDATE", R"({"id":3,"title":"U"})"), "another id"},
        {op("note", 1, "INSERT",
            R"({"id":1,"book_id":99,"content":"x","created_at":"c","updated_at":"u"})"),
         "FOREIGN KEY"},
    };
    for (const auto& [operation, error] : refused)
        EXPECT_THAT(apply(operation), HasSubstr(error)) << operation.entityType;
    EXPECT_EQ(query("SELECT id, title FROM books"), "3|T;");
}

TEST_F(OperationApply, ApprovedOperationsGoToTheOtherDevicesButNotBack)
{
    const std::vector<std::uint8_t> keyA(32, 1), keyB(32, 2);
    LinkedDeviceRepository devices(*db);
    const auto a = devices.link("A", keyA, keyA);
    const auto b = devices.link("B", keyB, keyB);
    SyncQueue queue(*db);
    EXPECT_EQ(queue.receive(
                  a, {{4, "tag", 1, "INSERT",
                       R"({"id":1,"name":"X","parent_id":null,"created_at":"c","updated_at":"u"})",
                       "t"}}),
              1u);
    // A batch that arrives again is stored once.
    EXPECT_EQ(queue.receive(a, {{4, "tag", 1, "INSERT", R"({})", "t"}}), 0u);

    EXPECT_EQ(SyncReview(*db).approveAll(), 1u);
    EXPECT_TRUE(queue.outgoing(a, 10).empty());
    const auto toB = queue.outgoing(b, 10);
    ASSERT_EQ(toB.size(), 1u);
    EXPECT_EQ(toB[0].entityType, "tag");
    EXPECT_EQ(toB[0].operation, "INSERT");

    // The user's own writes go to both.
    core::store::ShelfRepository(*db).create("Y", std::nullopt);
    EXPECT_EQ(queue.outgoing(a, 10).size(), 1u);
    EXPECT_EQ(queue.outgoing(b, 10).size(), 2u);
}
