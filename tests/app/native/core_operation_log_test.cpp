// The operation log call functions against the real core of this build: what the log viewer and
// the statistics screens read after the library changed.

#include "services/bridge/ffi_service_fixture.h"
#include "src/native/api/core_books.h"
#include "src/native/api/core_operation_log.h"
#include "src/native/native_errors.h"

#include <gmock/gmock.h>

using namespace vellumora;
using namespace vellumora::testing;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

using CoreOperationLogCalls = FfiCoreTest;

TEST_F(CoreOperationLogCalls, TheViewerReadsPagesTypesAndCounters)
{
    EXPECT_THAT(awaitTask(native::operationLogEntityTypes()), IsEmpty());
    EXPECT_EQ(awaitTask(native::operationLogStats()), protocol::CoreOperationLogStats{});

    protocol::CoreBook book;
    book.title = "Dune";
    const auto dune = awaitTask(native::createBook(book));
    book.title = "Emma";
    awaitTask(native::createBook(book));
    awaitTask(native::deleteBook(*dune.id));

    // The viewer's first page: no filter, page index 0, page size 50.
    const auto page = awaitTask(
        native::operationLogList(std::nullopt, std::nullopt, std::nullopt, std::nullopt, 0, 50));
    ASSERT_EQ(page.size(), 3u);
    EXPECT_EQ(page[0].operation, "DELETE");
    EXPECT_EQ(page[0].entityId, *dune.id);
    EXPECT_EQ(page[2].operation, "INSERT");
    EXPECT_EQ(page[2].entityId, *dune.id);

    const auto found =
        awaitTask(native::operationLogList(std::string("book"), std::string("INSERT"),
                                           std::string("applied"), std::string("emma"), 0, 50));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].id, page[1].id);

    // The count takes the same filters as the page and spans every page.
    EXPECT_EQ(awaitTask(native::operationLogCount(std::nullopt, std::nullopt, std::nullopt,
                                                  std::nullopt)),
              3u);
    EXPECT_EQ(awaitTask(native::operationLogCount(std::string("book"), std::string("INSERT"),
                                                  std::nullopt, std::string("emma"))),
              1u);
    EXPECT_EQ(awaitTask(native::operationLogCount(std::nullopt, std::string("UPDATE"), std::nullopt,
                                                  std::nullopt)),
              0u);

    EXPECT_THAT(awaitTask(native::operationLogEntityTypes()), ElementsAre("book"));
    EXPECT_EQ(awaitTask(native::operationLogStats()),
              (protocol::CoreOperationLogStats{3, 3, 0, 0}));
}

TEST_F(BridgeTest, OperationLogCallsFailBeforeTheBridgeIsInitialised)
{
    EXPECT_THROW(awaitTask(native::operationLogStats()), native::NativeStateError);
    EXPECT_THROW(awaitTask(native::operationLogEntityTypes()), native::NativeStateError);
    EXPECT_THROW(awaitTask(native::operationLogList(std::nullopt, std::nullopt, std::nullopt,
                                                    std::nullopt, 0, 50)),
                 native::NativeStateError);
}
