// The argument bytes of the gamification and notification calls, and the shapes of their records,
// as the application and the core exchange them.

#include "call_args.h"
#include "protocol/calls/gamification_calls.h"
#include "protocol/calls/notification_calls.h"

#include <gtest/gtest.h>

using namespace vellumora;
using namespace vellumora::protocol;
using vellumora::testing::callArgs;
using vellumora::testing::joinBytes;

TEST(EngagementWire, GamificationArgumentBytes)
{
    // A set option is a presence byte of 1 followed by its value, low byte first: 12 becomes 0C 00
    // 00 00. The unset second argument adds one zero byte, six bytes in all.
    EXPECT_EQ(callArgs<GamificationUpdateConfig>(std::optional<std::int32_t>{12}, Unset{}),
              (Bytes{0x01, 0x0C, 0x00, 0x00, 0x00, 0x00}));
    // An absent option is its zero byte alone, with no room kept for the value; nullopt and Unset
    // write the same byte.
    EXPECT_EQ(callArgs<GamificationUpdateConfig>(std::nullopt, Unset{}), (Bytes{0x00, 0x00}));
    EXPECT_EQ(callArgs<RefreshAllLeaderboards>(true), (Bytes{0x01}));
    EXPECT_EQ(callArgs<RefreshAllLeaderboards>(false), (Bytes{0x00}));
    // The port crosses as decimal text, not as a number: a four-byte length of 2, then the digits
    // '4' and '2'.
    EXPECT_EQ(callArgs<SubscribeLeaderboardChanges>(StreamSinkPort{42}),
              (Bytes{2, 0, 0, 0, '4', '2'}));
    EXPECT_TRUE(callArgs<GamificationGetStatus>().empty());
    EXPECT_TRUE(callArgs<GamificationGetLeaderboard>().empty());
    EXPECT_TRUE(callArgs<GamificationCheckAchievements>().empty());
}

TEST(EngagementWire, NotificationArgumentBytes)
{
    // Offset and limit take eight bytes each, even for small values.
    const Bytes offset0 = {0, 0, 0, 0, 0, 0, 0, 0};
    const Bytes limit100 = {0x64, 0, 0, 0, 0, 0, 0, 0};
    // The absent filter still takes its byte, so the offset starts at byte 1 and the message is 17
    // bytes long. With "loans" the filter takes 1 + 4 + 5 bytes, and the whole 26.
    EXPECT_EQ(callArgs<NotificationsList>(std::nullopt, std::uint64_t{0}, std::uint64_t{100}),
              joinBytes({{0x00}, offset0, limit100}));
    EXPECT_EQ(callArgs<NotificationsList>(std::optional<std::string>("loans"), std::uint64_t{0},
                                          std::uint64_t{100}),
              joinBytes({{0x01, 5, 0, 0, 0, 'l', 'o', 'a', 'n', 's'}, offset0, limit100}));
    EXPECT_EQ(callArgs<NotificationsUnreadCount>(Unset{}), (Bytes{0x00}));
    // 258 is 1 * 256 + 2, so two bytes are non-zero and their order shows: 02 before 01.
    EXPECT_EQ(callArgs<NotificationsMarkRead>(std::int32_t{258}), (Bytes{0x02, 0x01, 0, 0}));
    EXPECT_EQ(callArgs<NotificationsDismiss>(std::int32_t{7}), (Bytes{7, 0, 0, 0}));
    EXPECT_TRUE(callArgs<NotificationsDismissAll>().empty());
    EXPECT_TRUE(callArgs<NotificationsMarkAllRead>().empty());
    EXPECT_TRUE(callArgs<NotificationsPrune>().empty());
}

TEST(EngagementWire, RecordsDecodeFieldsInOrder)
{
    // Fields carry no names or tags in the bytes, only their position, so a field added to or
    // dropped from a record must change its count here.
    EXPECT_EQ(CoreTrackProgress::fieldCount, 4u);
    EXPECT_EQ(CoreStreakInfo::fieldCount, 2u);
    EXPECT_EQ(CoreGamificationConfig::fieldCount, 4u);
    EXPECT_EQ(CoreGamificationStatus::fieldCount, 12u);
    EXPECT_EQ(CoreLeaderboardEntry::fieldCount, 5u);
    EXPECT_EQ(CoreLeaderboardResponse::fieldCount, 5u);
    EXPECT_EQ(CoreNotification::fieldCount, 9u);

    // A track is int32, float32, int64, int32: 20 bytes; the real is read as single precision.
    wire::VectorWriter w;
    // 0.25 is exactly 2^-2, so its single precision form 0x3E800000 can be compared byte for byte,
    // low byte first.
    encode(w, CoreTrackProgress{2, 0.25f, 60, 100});
    const Bytes track = w.take();
    EXPECT_EQ(
        track,
        joinBytes({{2, 0, 0, 0}, {0, 0, 0x80, 0x3E}, {60, 0, 0, 0, 0, 0, 0, 0}, {100, 0, 0, 0}}));

    // An entry without peer id ends in the absent byte; a response without refresh time too.
    const CoreLeaderboardEntry self{"Mine", 1, 30, true, std::nullopt};
    wire::VectorWriter e;
    encode(e, self);
    EXPECT_EQ(
        e.take(),
        joinBytes(
            {{4, 0, 0, 0, 'M', 'i', 'n', 'e'}, {1, 0, 0, 0}, {30, 0, 0, 0, 0, 0, 0, 0}, {1}, {0}}));
    wire::VectorWriter r;
    encode(r, CoreLeaderboardResponse{{self}, {}, {}, {}, std::nullopt});
    Bytes response = r.take();
    // Only the final byte is compared here; the entry inside the response is checked by decoding
    // it back.
    EXPECT_EQ(response.back(), 0);
    wire::Reader back(response);
    const auto decoded = decode<CoreLeaderboardResponse>(back);
    // The size must be asserted, not just expected: the next line indexes the first entry, which
    // an empty list does not have.
    ASSERT_EQ(decoded.collector.size(), 1u);
    EXPECT_FALSE(decoded.collector[0].peerId.has_value());
    EXPECT_FALSE(decoded.lastRefreshed.has_value());

    EXPECT_EQ(recordToString(CoreLeaderboardChangedEvent{7}),
              "CoreLeaderboardChangedEvent(peerId: 7)");
}
