// Automatic backups between two linked devices of one library: after a start of the desk's
// application, the laptop holds the desk's latest encrypted archive, sent sealed for it alone over
// the device channel and kept beside its own library; a third installation restored from that
// archive holds the same library. The desk and the third installation run in this process through
// the bridge (only the bridge writes and restores archives), the laptop as a core of its own.

#include "support/bridge_core.h"
#include "support/library_network.h"
#include "support/recording_proxy.h"

#include "app/support/await_task.h"
#include "services/api/api_service.h"
#include "services/backup/backup_rotation_policy.h"
#include "services/backup/linked_device_backup_push.h"
#include "src/native/api/core_backup.h"

#include <QDateTime>
#include <QDir>
#include <QUrl>

#include <fstream>
#include <sstream>

namespace vellumora::scenarios {
namespace {

constexpr const char* kPassphrase = "a long walk by the river";

std::string contentOf(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> titlesOn(const Installation& on)
{
    std::vector<std::string> titles;
    // The answer is kept while its books are read.
    auto answer = on.get("/api/books");
    for (const auto& book : answer.body["books"])
        titles.push_back(book["title"].get<std::string>());
    std::sort(titles.begin(), titles.end());
    return titles;
}

class AutomaticBackups : public Scenario
{
protected:
    // The desk offers a code, the laptop pairs with it through `through` and both users confirm
    // the check code. The desk's id of the laptop.
    std::int64_t linkLaptop(const std::string& through)
    {
        const auto offer = desk->post("/api/devices/pairing/offer", {{"device_name", "Desk"}});
        EXPECT_EQ(offer.status, 200) << offer.body.dump();
        const auto joined =
            laptop.post("/api/devices/pair/join", {{"peer_url", through},
                                                   {"code", offer.body.value("code", "")},
                                                   {"device_name", "Laptop"}});
        EXPECT_EQ(joined.status, 200) << joined.body.dump();
        EXPECT_EQ(
            laptop.post("/api/devices/" + std::to_string(joined.body.value("id", 0)) + "/confirm")
                .status,
            200);
        const auto onDesk = desk->get("/api/devices").body.value("devices", Json::array());
        EXPECT_EQ(onDesk.size(), 1u);
        if (onDesk.empty())
            return 0;
        const auto id = onDesk[0]["id"].get<std::int64_t>();
        EXPECT_EQ(desk->post("/api/devices/" + std::to_string(id) + "/confirm").status, 200);
        return id;
    }

    // The desk's automatic backup of now, as its scheduler writes it.
    std::filesystem::path writeArchive()
    {
        const auto file =
            backups / autoBackupFileName(QDateTime::currentDateTimeUtc()).toStdString();
        const std::string secret = kPassphrase;
        testing::awaitTask(native::writeBackupFfi(
            file.string(), protocol::Bytes(secret.begin(), secret.end()), "passphrase",
            desk->libraryUuid(), false, "{}", (backups / "covers").string()));
        return file;
    }

    // The first-frame push of the desk's application, with local discovery finding `found`.
    int pushAfterStart(QList<DiscoveredPeer> found)
    {
        ApiService::setHttpPort(desk->localPort());
        auto parts = linkedDeviceBackupPushParts(
            [found] { return found; },
            [dir = QString::fromStdString(backups.string())] { return dir; });
        // Discovery found the devices already.
        parts.wait = [](std::chrono::milliseconds) -> QCoro::Task<void> { co_return; };
        return testing::awaitTask(LinkedDeviceBackupPush::run(std::move(parts)));
    }

    // An installation as local discovery finds it: the address of `url` and the signing key it
    // announces.
    static DiscoveredPeer onTheNetwork(const std::string& url, const Installation& announcing)
    {
        const QUrl address(QString::fromStdString(url));
        DiscoveredPeer peer;
        peer.name = QString::fromStdString(announcing.name());
        peer.addresses = {address.host()};
        peer.port = address.port();
        peer.ed25519PublicKey =
            QString::fromStdString(announcing.config().value("ed25519_public_key", ""));
        return peer;
    }

    Json heldOnLaptop() const
    {
        return laptop.get("/api/devices/archives").body.value("archives", Json::array());
    }

    std::unique_ptr<Installation> desk = std::make_unique<Installation>(
        "Home Library", hub,
        InstallationOptions{.address = "127.0.0.2", .relay = false, .inProcess = bridgeCore()});
    Installation& laptop = add("Home Library", {.address = "127.0.0.3", .relay = false});
    std::filesystem::path backups = desk->folder() / "backups";
};

TEST_F(AutomaticBackups, TheOtherDeviceHoldsTheLatestArchiveAndARestoreFromItGivesTheSameLibrary)
{
    addBookWithCopy(*desk, "The Quiet Orchard", "9780000000017");
    addBookWithCopy(*desk, "A Lantern for Winter", "9780000000024");
    ASSERT_NE(linkLaptop(desk->url()), 0);
    std::filesystem::create_directories(backups);
    writeArchive();
    addBookWithCopy(*desk, "Salt and Ember", "9780000000031");
    const auto latest = writeArchive();
    const auto library = titlesOn(*desk);

    // Everything between the two passes a proxy that keeps what it sees.
    RecordingProxy proxy("127.0.0.4", laptop.url());
    EXPECT_EQ(pushAfterStart({onTheNetwork(proxy.url(), laptop)}), 1);
    const auto held = heldOnLaptop();
    ASSERT_EQ(held.size(), 1u) << held.dump();
    EXPECT_EQ(held[0]["device_name"], "Desk");
    EXPECT_EQ(held[0]["library_uuid"], desk->libraryUuid());
    const auto file = std::filesystem::path(held[0]["path"].get<std::string>());
    EXPECT_EQ(contentOf(file), contentOf(latest));
    // Kept as an archive: the laptop's own library took nothing of it.
    EXPECT_TRUE(titlesOn(laptop).empty());
    // Sealed: not even the archive's manifest, readable in the file, crossed in clear.
    ASSERT_TRUE(proxy.saw("/api/devices/archive"));
    EXPECT_FALSE(proxy.saw(desk->libraryUuid()));
    EXPECT_FALSE(proxy.saw("VLBACKUP"));

    // A third installation restored from what the laptop holds has the desk's library.
    desk.reset();
    Installation third("Third Library", hub, {.relay = false, .inProcess = bridgeCore()});
    const std::string secret = kPassphrase;
    testing::awaitTask(native::restoreBackupFfi(
        file.string(), protocol::Bytes(secret.begin(), secret.end()), "replace", false,
        third.libraryUuid(), third.databaseFile().string(), (third.folder() / "covers").string()));
    EXPECT_EQ(titlesOn(third), library);
}

TEST_F(AutomaticBackups, NothingGoesToAnInstallationThatIsNotTheLinkedDevice)
{
    addBookWithCopy(*desk, "The Quiet Orchard", "9780000000017");
    std::filesystem::create_directories(backups);
    writeArchive();
    ASSERT_NE(linkLaptop(desk->url()), 0);
    Installation& stranger = add("Stranger", {.address = "127.0.0.4", .relay = false});

    // Found on the network under its own key: it is no linked device, nothing is sent.
    EXPECT_EQ(pushAfterStart({onTheNetwork(stranger.url(), stranger)}), 0);
    // Announcing the laptop's key: what it is sent is sealed for the laptop, and it cannot
    // answer for the laptop, so it keeps nothing.
    EXPECT_EQ(pushAfterStart({onTheNetwork(stranger.url(), laptop)}), 0);
    EXPECT_TRUE(stranger.get("/api/devices/archives").body["archives"].empty());
}

} // namespace
} // namespace vellumora::scenarios
