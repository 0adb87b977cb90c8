// The push of the latest automatic archive to the linked devices after a start: which devices
// found on the local network get it, and where a pass stops.

#include "services/backup/linked_device_backup_push.h"

#include "app/support/await_task.h"

#include <gmock/gmock.h>

using namespace vellumora;
using namespace vellumora::testing;
using ::testing::ElementsAre;

namespace {

const QString kDeskKey = QStringLiteral("aa11");
const QString kLaptopKey = QStringLiteral("bb22");

// The port is fixed at 9000, which is where the ":9000" in the expected URLs comes from. A null
// key stands for a peer that announced none.
DiscoveredPeer found(const QString& name, std::optional<QString> key, QList<QString> addresses)
{
    DiscoveredPeer peer;
    peer.name = name;
    peer.port = 9000;
    peer.addresses = std::move(addresses);
    peer.ed25519PublicKey = std::move(key);
    return peer;
}

struct Pass
{
    QList<LinkedDeviceEntry> devices;
    QList<DiscoveredPeer> onTheNetwork;
    std::optional<QString> archive =
        QStringLiteral("/backups/vellumora-auto-20260101-0900.vlbackup");
    // The answer given to a push. Only a push answered true counts in the result of run().
    bool deviceKeepsIt = true;

    // What the pass did.
    QStringList pushes;
    // Neither this counter nor archiveAsked and pushes are reset by run(), so a second run on the
    // same Pass adds to them unless the test clears them.
    int waits = 0;
    bool archiveAsked = false;

    // The callbacks capture this and read the members when called, so a test may change a member
    // between two runs.
    int run()
    {
        return awaitTask(LinkedDeviceBackupPush::run(LinkedDeviceBackupPushParts{
            .linkedDevices = [this]() -> QCoro::Task<QList<LinkedDeviceEntry>> {
                // Hands out a copy, so the list is still whole for a second run.
                co_return QList(devices);
            },
            .wait = [this](std::chrono::milliseconds) -> QCoro::Task<void> {
                // The duration is ignored: a pass waits for no real time, and only the number of
                // waits is kept.
                ++waits;
                co_return;
            },
            .discovered = [this] { return onTheNetwork; },
            .latestArchive = [this]() -> QCoro::Task<std::optional<QString>> {
                archiveAsked = true;
                co_return std::optional<QString>(archive);
            },
            .push = [this](int id, QString file, QStringList urls) -> QCoro::Task<bool> {
                pushes.append(QStringLiteral("%1 %2 %3").arg(id).arg(file, urls.join(',')));
                co_return deviceKeepsIt;
            },
        }));
    }
};

TEST(LinkedDeviceBackupPush, TheArchiveGoesToEachLinkedDeviceFoundUnderItsKey)
{
    Pass pass{.devices = {{3, QStringLiteral("Desk"), kDeskKey},
                          {7, QStringLiteral("Laptop"), kLaptopKey}},
              .onTheNetwork = {
                  found(QStringLiteral("Neighbour"), QStringLiteral("cc33"),
                        {QStringLiteral("10.0.0.9")}),
                  found(QStringLiteral("Laptop"), kLaptopKey,
                        {QStringLiteral("10.0.0.7"), QStringLiteral("10.0.0.8")}),
                  found(QStringLiteral("Quiet"), std::nullopt, {QStringLiteral("10.0.0.5")}),
                  // Keys are compared as the core writes them.
                  found(QStringLiteral("Desk"), kDeskKey.toUpper(), {QStringLiteral("10.0.0.3")})}};
    EXPECT_EQ(pass.run(), 1);
    EXPECT_EQ(pass.waits, 1);
    // Of the four peers only Laptop matches: "cc33" is not linked, Quiet has no key, and "AA11"
    // differs from "aa11" in case. Laptop has two addresses, but only the first becomes a URL.
    EXPECT_THAT(
        pass.pushes,
        ElementsAre("7 /backups/vellumora-auto-20260101-0900.vlbackup http://10.0.0.7:9000"));

    pass.pushes.clear();
    // The device now refuses the file: the push is still made once, but the count falls to 0.
    pass.deviceKeepsIt = false;
    EXPECT_EQ(pass.run(), 0);
    EXPECT_EQ(pass.pushes.size(), 1);
}

TEST(LinkedDeviceBackupPush, APassStopsWhereThereIsNothingToSendOrNoOneToSendItTo)
{
    // No linked device: no wait for discovery either.
    Pass alone{.onTheNetwork = {
                   found(QStringLiteral("Laptop"), kLaptopKey, {QStringLiteral("10.0.0.7")})}};
    EXPECT_EQ(alone.run(), 0);
    EXPECT_EQ(alone.waits, 0);

    // Nothing found on the network within the wait.
    Pass unseen{.devices = {{7, QStringLiteral("Laptop"), kLaptopKey}}};
    EXPECT_EQ(unseen.run(), 0);
    EXPECT_EQ(unseen.waits, 1);
    // The archive is looked up only after a device has been found.
    EXPECT_FALSE(unseen.archiveAsked);

    // No automatic archive written yet.
    Pass nothing{
        .devices = {{7, QStringLiteral("Laptop"), kLaptopKey}},
        .onTheNetwork = {found(QStringLiteral("Laptop"), kLaptopKey, {QStringLiteral("10.0.0.7")})},
        .archive = std::nullopt};
    EXPECT_EQ(nothing.run(), 0);
    EXPECT_TRUE(nothing.pushes.isEmpty());

    // A matching device without an address ends the pass: the devices after it are not tried.
    Pass addressless{.devices = {{3, QStringLiteral("Desk"), kDeskKey},
                                 {7, QStringLiteral("Laptop"), kLaptopKey}},
                     .onTheNetwork = {found(QStringLiteral("Desk"), kDeskKey, {}),
                                      found(QStringLiteral("Laptop"), kLaptopKey,
                                            {QStringLiteral("10.0.0.7")})}};
    EXPECT_EQ(addressless.run(), 0);
    EXPECT_TRUE(addressless.pushes.isEmpty());
}

} // namespace
