// Without a reachable daemon the discovery service fails at once and says why, instead of
// waiting or announcing into nothing. (Announcing and browsing against a running daemon are the
// mDNS daemon tests.)
#include "services/peers/mdns_service.h"

#include "services/app_services_fixture.h"
#include "support/await_task.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vellumora;
using vellumora::testing::awaitTask;
using vellumora::testing::LogCapture;

TEST(AvahiDnsSdTest, UnreachableDaemonFailsAnnouncingAndDiscoveryWithTheReason)
{
    QTemporaryDir dir;
    const QByteArray previous = qgetenv("DBUS_SYSTEM_BUS_ADDRESS");
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + dir.filePath("no_bus").toUtf8());
    MdnsService::resetForTests();

    LogCapture log;
    EXPECT_FALSE(awaitTask(MdnsService::startAnnouncing("Shelf", 8100, "lib")));
    EXPECT_FALSE(awaitTask(MdnsService::startDiscovery()));
    EXPECT_FALSE(MdnsService::isAnnouncing());
    EXPECT_EQ(log.count("❌ mDNS: Failed to start broadcasting - The discovery daemon cannot be "
                        "reached: "),
              1)
        << log.lines().join('\n').toStdString();
    EXPECT_EQ(log.count("❌ mDNS: Failed to start discovery - The discovery daemon cannot be "
                        "reached: "),
              1);
    awaitTask(MdnsService::stop());

    MdnsService::resetForTests();
    if (previous.isNull())
        qunsetenv("DBUS_SYSTEM_BUS_ADDRESS");
    else
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", previous);
}
