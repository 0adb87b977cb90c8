// One library on two linked devices ("Office PC" offers, "Laptop" joins), and the laptop's
// library changes under the link: restored from its own earlier archive, an archive merged in,
// rolled back to the point a restore left, or reset. Nothing is rewound silently: the next sync
// brings both libraries level by the rows' identities (what one holds and the other lacks goes
// across, both ways), the laptop's new changes are never taken for ones the office already has,
// and both devices pages say that the library changed and was brought level. The archive and
// the restores are made in the laptop's application (the bridge writes and restores archives).

#include "support/device_app.h"
#include "support/library_network.h"
#include "support/linked_devices.h"

#include "app/support/await_task.h"
#include "src/native/api/core_backup.h"

#include <gmock/gmock.h>

namespace vellumora::scenarios {
namespace {

// Who starts the sync after the change: the laptop (its library changed) or the office.
enum class Starter { laptop, office };

class RestoringALinkedDevice : public Scenario
{
protected:
    void link() { devices = linkDevices(office, "Office PC", laptop, "Laptop", office.url()); }
    void sync(Starter starter)
    {
        if (starter == Starter::laptop)
            syncDevices(laptop, devices.onJoiner, "both", office.url());
        else
            syncDevices(office, devices.onOfferer, "both", laptop.url());
    }
    // A sync and every card approved on both, twice: each decision reaches the other side.
    void syncAndApprove(Starter starter = Starter::laptop)
    {
        for (int round = 0; round < 2; ++round) {
            sync(starter);
            DeviceApp{office}.approveAll();
            DeviceApp{laptop}.approveAll();
        }
    }
    void linkAndShare()
    {
        link();
        DeviceApp{office}.backfill();
        DeviceApp{laptop}.backfill();
        syncAndApprove();
    }

    // Level with one book of the office's, the laptop writes its archive; then each adds a book
    // and they sync: the office received the laptop's change (and it the office's).
    void archiveThenChangeBoth()
    {
        addBookWithCopy(office, "Shared One", "9780000000109");
        linkAndShare();
        writeArchive();
        addBookWithCopy(office, "Office After Archive", "9780000000116");
        addBookWithCopy(laptop, "Laptop After Archive", "9780000000123");
        syncAndApprove();
    }

    std::filesystem::path archive() const { return laptop.folder() / "laptop.vlbackup"; }
    void writeArchive() { writeOwnArchive(laptop, archive()); }
    void restore(const std::string& mode)
    {
        EXPECT_EQ(restoreOwnArchive(laptop, archive(), mode).mode, mode);
    }
    // The settings page's rollback: the first point offered.
    void rollBack()
    {
        DeviceApp app(laptop);
        const auto points =
            testing::awaitTask(native::listAvailableRollbacksFfi(laptop.databaseFile().string()));
        ASSERT_FALSE(points.empty());
        testing::awaitTask(
            native::restoreFromRollbackFfi(points[0].path, laptop.databaseFile().string()));
    }
    void reset() { ASSERT_EQ(laptop.post("/api/reset").status, 200); }

    // What each devices page says of the other device.
    static QString levelLine(Installation& on)
    {
        DeviceApp app(on);
        const auto cards = app.devicesPage();
        EXPECT_EQ(cards.size(), 1u) << on.name();
        return cards.empty() ? QString() : cards[0].level;
    }

    void bothHold(const std::vector<std::string>& titles)
    {
        EXPECT_EQ(sortedTitles(office), titles) << "on the office";
        EXPECT_EQ(sortedTitles(laptop), titles) << "on the laptop";
    }

    Installation& office = add("Office Library", {.address = "127.0.0.2", .relay = false});
    Installation& laptop = add("Laptop Library", {.address = "127.0.0.3", .relay = false});
    DeviceLink devices;
};

TEST_F(RestoringALinkedDevice, ARestoreFromItsOwnArchiveLosesNothingOnEitherDevice)
{
    archiveThenChangeBoth();
    bothHold({"Laptop After Archive", "Office After Archive", "Shared One"});

    restore("replace");
    EXPECT_EQ(sortedTitles(laptop), std::vector<std::string>{"Shared One"});
    EXPECT_THAT(levelLine(laptop).toStdString(), ::testing::HasSubstr("next sync"))
        << "the laptop knows its link must be brought level";

    // Both change again: the laptop's new book is numbered after what the office has seen.
    addBookWithCopy(office, "Office After Restore", "9780000000130");
    addBookWithCopy(laptop, "Laptop After Restore", "9780000000147");
    sync(Starter::laptop);
    {
        DeviceApp app(laptop);
        EXPECT_TRUE(app.cardNaming("Book", "Office After Archive"))
            << "what the office sent before the restore comes again";
        const auto notices = app.reviewNotices();
        ASSERT_EQ(notices.size(), 1);
        EXPECT_THAT(notices[0].toStdString(), ::testing::HasSubstr("restored from a backup"));
        EXPECT_THAT(notices[0].toStdString(), ::testing::HasSubstr("Office PC"));
    }
    DeviceApp{office}.approveAll();
    DeviceApp{laptop}.approveAll();
    syncAndApprove();

    bothHold({"Laptop After Archive", "Laptop After Restore", "Office After Archive",
              "Office After Restore", "Shared One"});
    EXPECT_THAT(levelLine(laptop).toStdString(),
                ::testing::StartsWith(
                    "This library was restored from a backup and was brought level with this "
                    "device on "));
    EXPECT_THAT(levelLine(office).toStdString(),
                ::testing::StartsWith("The library on this device was restored from a backup and "
                                      "was brought level with this one on "));
}

// Each other way the laptop's library changes under the link, with either device starting the
// sync that follows.
enum class Change { merge, rollback, reset };
struct ChangeCase
{
    const char* name;
    Change change;
    Starter starter;
    // The laptop's devices page once the two are level.
    const char* laptopSays;
    const char* officeSays;
};

class EveryChangeUnderTheLink : public RestoringALinkedDevice,
                                public ::testing::WithParamInterface<ChangeCase>
{
protected:
    void changeTheLaptop()
    {
        switch (GetParam().change) {
        case Change::merge:
            // The merge brings back what the laptop deleted since its archive.
            restore("merge");
            break;
        case Change::rollback:
            // A restore leaves a rollback point of the library before it; syncs since moved the
            // link on past that point.
            restore("replace");
            syncAndApprove();
            rollBack();
            break;
        case Change::reset:
            reset();
            break;
        }
    }
};

TEST_P(EveryChangeUnderTheLink, TheNextSyncBringsBothLevelAndBothPagesSaySo)
{
    archiveThenChangeBoth();

    changeTheLaptop();
    addBookWithCopy(office, "Office After Change", "9780000000130");
    addBookWithCopy(laptop, "Laptop After Change", "9780000000147");
    syncAndApprove(GetParam().starter);

    bothHold({"Laptop After Archive", "Laptop After Change", "Office After Archive",
              "Office After Change", "Shared One"});
    EXPECT_THAT(levelLine(laptop).toStdString(), ::testing::StartsWith(GetParam().laptopSays));
    EXPECT_THAT(levelLine(office).toStdString(), ::testing::StartsWith(GetParam().officeSays));
}

INSTANTIATE_TEST_SUITE_P(
    Changes, EveryChangeUnderTheLink,
    ::testing::Values(
        ChangeCase{"MergeRestoreSyncedByTheLaptop", Change::merge, Starter::laptop,
                   "A backup was merged into this library, which was brought level with this "
                   "device on ",
                   "A backup was merged into the library on this device, which was brought level "
                   "with this one on "},
        ChangeCase{"RollbackSyncedByTheOffice", Change::rollback, Starter::office,
                   "This library was rolled back and was brought level with this device on ",
                   "The library on this device was rolled back and was brought level with this "
                   "one on "},
        ChangeCase{"RollbackSyncedByTheLaptop", Change::rollback, Starter::laptop,
                   "This library was rolled back and was brought level with this device on ",
                   "The library on this device was rolled back and was brought level with this "
                   "one on "},
        ChangeCase{"ResetSyncedByTheOffice", Change::reset, Starter::office,
                   "This library was reset and was brought level with this device on ",
                   "The library on this device was reset and was brought level with this one on "}),
    [](const ::testing::TestParamInfo<ChangeCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace vellumora::scenarios
