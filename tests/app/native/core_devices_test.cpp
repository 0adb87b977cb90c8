// The device call functions against the real core of this build, and the sync answer's counts.

#include "app/services/bridge/ffi_service_fixture.h"
#include "src/native/api/core_devices.h"
#include "src/native/native_errors.h"

#include <gmock/gmock.h>

using namespace vellumora;
using namespace vellumora::testing;

namespace {

using DeviceCalls = FfiCoreTest;

} // namespace

TEST_F(DeviceCalls, ReachTheCore)
{
    const auto offer = awaitTask(native::deviceGeneratePairingOffer("Office PC", "library-1"));
    EXPECT_THAT(offer.code, ::testing::MatchesRegex("[0-9]{6}"));
    EXPECT_GT(offer.expiresAt, 0u);

    EXPECT_TRUE(awaitTask(native::deviceListLinked()).empty());
    EXPECT_TRUE(awaitTask(native::deviceSyncPendingReview()).empty());
    EXPECT_EQ(awaitTask(native::deviceSyncBackfill()), 0u);
    EXPECT_EQ(awaitTask(native::deviceSyncApprove({})), 0u);
    EXPECT_EQ(awaitTask(native::deviceSyncApprove({5})), 0u);
    EXPECT_EQ(awaitTask(native::deviceSyncReject({5})), 0u);
    EXPECT_EQ(awaitTask(native::deviceSyncApproveAll()), 0u);
    EXPECT_EQ(awaitTask(native::deviceSyncRejectAll()), 0u);
    EXPECT_EQ(awaitTask(native::deviceSyncReset()), 0u);
    try {
        awaitTask(native::deviceRemoveLinked(5));
        ADD_FAILURE() << "removing an unknown device succeeded";
    } catch (const native::CoreErrorReply& e) {
        EXPECT_STREQ(e.what(), "Linked device 5 not found");
    }
}

TEST_F(DeviceCalls, FailBeforeTheBridgeIsInitialised)
{
    native::NativeLib::instance().resetForTests();
    EXPECT_THROW(awaitTask(native::deviceListLinked()), native::NativeStateError);
    EXPECT_THROW(awaitTask(native::deviceGeneratePairingOffer("a", "b")), native::NativeStateError);
}

TEST(SyncResultJson, CountsFromTheSyncAnswer)
{
    using nlohmann::json;
    const std::vector<std::pair<json, protocol::CoreSyncResult>> cases = {
        {json{{"sent_count", 3}, {"received_count", 2}, {"pending_review_count", 1}}, {3, 2, 1}},
        {json::object(), {0, 0, 0}},
        {json{{"sent_count", nullptr}, {"received_count", 2.9}}, {0, 2, 0}},
        {json{{"pending_review_count", -1.5}}, {0, 0, -1}},
        {json{{"sent_count", 1}, {"level_unanswered", true}}, {1, 0, 0, true}},
        {json{{"level_unanswered", nullptr}}, {0, 0, 0, false}},
    };
    for (const auto& [answer, expected] : cases)
        EXPECT_EQ(native::syncResultFromJson(answer), expected) << answer.dump();

    for (const auto& bad : {json::array(), json{{"sent_count", "3"}},
                            json{{"received_count", true}}, json{{"level_unanswered", "yes"}}})
        EXPECT_THROW(native::syncResultFromJson(bad), std::invalid_argument) << bad.dump();
}
