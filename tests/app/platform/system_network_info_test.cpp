// The machine's own interfaces as the discovery service sees them: never loopback, never a
// link-local or scoped address (those mean nothing to another machine).
#include "platform/connectivity/system_network_info.h"

#include <QHostAddress>

#include <gtest/gtest.h>

using namespace vellumora;

TEST(SystemNetworkInfoTest, ListsNoLoopbackAndNoLinkLocalAddresses)
{
    SystemNetworkInfo info;
    for (const auto& interface : info.interfaces()) {
        SCOPED_TRACE(interface.name.toStdString());
        EXPECT_NE(interface.name, "lo");
        for (const auto& text : interface.addresses) {
            QHostAddress address;
            ASSERT_TRUE(address.setAddress(text)) << text.toStdString();
            EXPECT_FALSE(address.isLoopback()) << text.toStdString();
            EXPECT_FALSE(address.isLinkLocal()) << text.toStdString();
            EXPECT_FALSE(text.contains('%')) << text.toStdString();
        }
    }
    if (const auto wifi = info.wifiIp())
        EXPECT_EQ(QHostAddress(*wifi).protocol(), QAbstractSocket::IPv4Protocol);
}
