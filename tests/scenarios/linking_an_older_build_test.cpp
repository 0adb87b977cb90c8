// One library on two linked devices, the office still on a build from before links were brought
// level (its core syncs without the "level" member), and the laptop restored from its own earlier
// archive. The laptop cannot bring the link level alone: it keeps it marked, its devices page and
// its sync say that the office must be updated, and meanwhile nothing either side makes is lost
// or sent again and again. Once the office runs this build, the next sync brings the two level.

#include "support/device_app.h"
#include "support/library_network.h"
#include "support/linked_devices.h"

#include <gmock/gmock.h>

namespace vellumora::scenarios {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

const std::map<std::string, std::string> kOlderBuild = {{"VELLUMORA_SYNC_WITHOUT_LEVEL", "1"}};

class LinkingAnOlderBuild : public Scenario
{
protected:
    Json syncFromLaptop() { return syncDevices(laptop, devices.onJoiner, "both", office.url()); }
    Json syncFromOffice() { return syncDevices(office, devices.onOfferer, "both", laptop.url()); }
    void approveBoth()
    {
        DeviceApp{office}.approveAll();
        DeviceApp{laptop}.approveAll();
    }
    void syncAndApprove()
    {
        for (int round = 0; round < 2; ++round) {
            syncFromLaptop();
            approveBoth();
        }
    }

    std::filesystem::path archive() const { return laptop.folder() / "laptop.vlbackup"; }
    void writeArchive() { writeOwnArchive(laptop, archive()); }
    void restoreArchive() { restoreOwnArchive(laptop, archive(), "replace"); }
    std::string laptopSays()
    {
        DeviceApp app(laptop);
        const auto cards = app.devicesPage();
        EXPECT_EQ(cards.size(), 1u);
        return cards.empty() ? std::string() : cards[0].level.toStdString();
    }

    Installation& office =
        add("Office Library", {.address = "127.0.0.2", .relay = false, .environment = kOlderBuild});
    Installation& laptop = add("Laptop Library", {.address = "127.0.0.3", .relay = false});
    DeviceLink devices;
};

TEST_F(LinkingAnOlderBuild, TheLinkStaysMarkedAndSaysSoUntilTheOtherDeviceIsUpdated)
{
    addBookWithCopy(office, "Shared One", "9780000000109");
    devices = linkDevices(office, "Office PC", laptop, "Laptop", office.url());
    DeviceApp{office}.backfill();
    DeviceApp{laptop}.backfill();
    syncAndApprove();
    writeArchive();
    addBookWithCopy(office, "Office After Archive", "9780000000116");
    addBookWithCopy(laptop, "Laptop After Archive", "9780000000123");
    syncAndApprove();
    restoreArchive();

    // The laptop asks: the office answers as its build always did, without taking part.
    EXPECT_EQ(syncFromLaptop()["level_unanswered"], true);
    EXPECT_THAT(laptopSays(), StartsWith("This library was restored from a backup, but this "
                                         "device runs an older version of Vellumora"));

    // Meanwhile the laptop's new book still reaches the office, whichever side asks, and what the
    // office took is not sent to it again at every sync.
    addBookWithCopy(laptop, "Laptop After Restore", "9780000000147");
    EXPECT_GT(syncFromOffice()["received_count"].get<int>(), 0);
    approveBoth();
    EXPECT_EQ(syncFromOffice()["received_count"], 0) << "the laptop's queue went past it once";
    EXPECT_THAT(sortedTitles(office), ::testing::Contains("Laptop After Restore"));
    EXPECT_THAT(laptopSays(), HasSubstr("older version")) << "still not level";

    // The office is updated: the next sync brings both level, by the rows' identities.
    office.setEnvironment({});
    office.restart();
    EXPECT_EQ(syncFromLaptop()["level_unanswered"], false);
    approveBoth();
    syncAndApprove();
    const std::vector<std::string> all = {"Laptop After Archive", "Laptop After Restore",
                                          "Office After Archive", "Shared One"};
    EXPECT_EQ(sortedTitles(office), all);
    EXPECT_EQ(sortedTitles(laptop), all);
    EXPECT_THAT(laptopSays(), StartsWith("This library was restored from a backup and was brought "
                                         "level with this device on "));
}

} // namespace
} // namespace vellumora::scenarios
