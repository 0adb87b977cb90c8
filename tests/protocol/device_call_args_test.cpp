#include "call_args.h"
#include "protocol/calls/device_calls.h"

#include <gtest/gtest.h>

using namespace vellumora;
using namespace vellumora::protocol;
using vellumora::testing::callArgs;

TEST(DeviceCallArguments, WireOrderGoldens)
{
    // The offer ends with its three options, always unset.
    EXPECT_EQ(callArgs<DeviceGeneratePairingOffer>(std::string("a"), std::string("u"), Unset{},
                                                   Unset{}, Unset{}),
              (Bytes{1, 0, 0, 0, 'a', 1, 0, 0, 0, 'u', 0, 0, 0}));
    EXPECT_EQ(callArgs<DeviceSyncApprove>(std::vector<std::int32_t>{5}),
              (Bytes{1, 0, 0, 0, 5, 0, 0, 0}));
    EXPECT_EQ(callArgs<DeviceSyncReject>(std::vector<std::int32_t>{}), (Bytes{0, 0, 0, 0}));
    EXPECT_EQ(callArgs<DeviceRemoveLinked>(7), (Bytes{7, 0, 0, 0}));
    EXPECT_EQ(callArgs<DeviceConfirmLinked>(7), (Bytes{7, 0, 0, 0}));
    EXPECT_EQ(callArgs<DeviceRegisterLinked>(std::string("d"), Bytes{1}, Bytes{2, 3}),
              (Bytes{1, 0, 0, 0, 'd', 1, 0, 0, 0, 1, 2, 0, 0, 0, 2, 3}));
    // The check code, then the levelling, then when the device last synced without taking part.
    EXPECT_EQ(CoreLinkedDevice::fieldCount, 15u);
    EXPECT_EQ(CorePendingReviewOp::fieldCount, 9u); // the identity and the review last
}
