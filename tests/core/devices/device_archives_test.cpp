// The latest encrypted archive of this library handed to a linked device: it travels sealed and
// signed in pieces over the device listener, the device keeps it whole beside its own library
// (never merged into it), and nothing half-sent, altered or from an unconfirmed device is kept.

#include "devices/device_listener_fixture.h"

#include "core/backup/file_ops.h"
#include "core/backup/free_space.h"
#include "core/devices/device_archives.h"
#include "core/devices/sync/device_sync_client.h"
#include "core/store/books/book_repository.h"
#include "protocol/calls/backup_calls.h"
#include "support/small_file_system.h"

#include <gmock/gmock.h>

#include <fstream>
#include <future>
#include <optional>
#include <random>
#include <set>
#include <sstream>

using namespace vellumora;
using namespace vellumora::testing;
using core::devices::DeviceArchives;
using core::devices::DeviceSyncError;
using ::testing::HasSubstr;

namespace {

std::string contentOf(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class DeviceArchivesTest : public DeviceListenerFixture
{
protected:
    void SetUp() override
    {
        DeviceListenerFixture::SetUp();
        core.call<protocol::InitIdentityFfi>(std::string("library-here"));
        createBook("Dune");
        createBook("Solaris");
    }

    // An encrypted archive of this library, as the automatic backups write it.
    std::filesystem::path writeArchive(const std::string& name, const std::string& library)
    {
        const auto out = dir.path() / "backups" / name;
        std::filesystem::create_directories(out.parent_path());
        const std::string secret = "correct horse battery staple";
        core.call<protocol::WriteBackupFfi>(
            out.string(), protocol::Bytes(secret.begin(), secret.end()), std::string("passphrase"),
            library, false, std::string("{}"), (dir.path() / "covers").string());
        return out;
    }

    // Sends `archive` to the laptop in pieces of `pieceBytes`; the refusal's status, or 200.
    std::pair<int, std::string> send(std::int32_t deviceId, const std::filesystem::path& archive,
                                     std::size_t pieceBytes)
    {
        try {
            DeviceArchives(core::devices::LocalInstallation::current(), pieceBytes)
                .send(deviceId, archive, {laptop.baseUrl()});
            return {200, {}};
        } catch (const DeviceSyncError& e) {
            return {e.status(), e.what()};
        }
    }

    DeviceArchives onLaptop() const { return DeviceArchives(laptop.installation()); }

    SecondInstallation laptop{"library-here"};
};

TEST_F(DeviceArchivesTest, TheArchiveArrivesWholeInPiecesAndOnlyTheLatestIsKept)
{
    const auto [laptopHere, officeThere] = pairConfirmed(laptop);
    ASSERT_NE(laptopHere, 0);
    const auto first = writeArchive("first.vlbackup", "library-here");
    ASSERT_EQ(send(laptopHere, first, 1000).first, 200);
    createBook("Hyperion");
    const auto second = writeArchive("second.vlbackup", "library-here");
    ASSERT_GT(std::filesystem::file_size(second), 3000u) << "the archive must take many pieces";
    ASSERT_EQ(send(laptopHere, second, 1000).first, 200);

    const auto held = onLaptop().held();
    ASSERT_EQ(held.size(), 1u);
    EXPECT_EQ(held[0].deviceId, officeThere);
    EXPECT_EQ(held[0].deviceName, "Office PC");
    EXPECT_EQ(held[0].libraryUuid, "library-here");
    EXPECT_EQ(held[0].bytes, std::filesystem::file_size(second));
    EXPECT_EQ(contentOf(held[0].file), contentOf(second));
    EXPECT_EQ(held[0].file.parent_path().parent_path(), onLaptop().folder());
    // An archive beside the laptop's library, not merged into it.
    EXPECT_EQ(core::store::BookRepository(*laptop.database).count(), 0);
}

TEST_F(DeviceArchivesTest, WhatIsNotThisLibrarysArchiveOrNotForAConfirmedDeviceNeverLeaves)
{
    const auto archive = writeArchive("here.vlbackup", "library-here");
    const auto other = writeArchive("other.vlbackup", "another-library");
    const auto notAnArchive = dir.path() / "notes.txt";
    std::ofstream(notAnArchive) << "private notes";

    const auto joined = join(offerCode(), laptop); // linked, confirmed on neither side
    ASSERT_EQ(joined.status, 200) << joined.error;
    const auto unconfirmed =
        core::devices::LinkedDeviceRepository(*core::CoreContext::instance().database())
            .findByKey(laptop.keys->ed25519());
    ASSERT_TRUE(unconfirmed.has_value());
    EXPECT_EQ(send(unconfirmed->id, archive, DeviceArchives::kPieceBytes).first, 409);

    const auto [laptopHere, officeThere] = pairConfirmed(laptop);
    struct Case
    {
        std::filesystem::path file;
        int status;
        const char* reason;
    };
    for (const auto& [file, status, reason] :
         {Case{notAnArchive, 400, "no archive"}, Case{other, 400, "another library"},
          Case{dir.path() / "missing.vlbackup", 400, "No archive"}}) {
        const auto [got, error] = send(laptopHere, file, DeviceArchives::kPieceBytes);
        EXPECT_EQ(got, status) << file;
        EXPECT_THAT(error, HasSubstr(reason)) << file;
    }
    EXPECT_EQ(send(laptopHere + 1000, archive, DeviceArchives::kPieceBytes).first, 404);
    EXPECT_TRUE(onLaptop().held().empty());
}

TEST_F(DeviceArchivesTest, PiecesOutOfOrderOrAnAlteredArchiveLeaveNothingKept)
{
    const auto [laptopHere, officeThere] = pairConfirmed(laptop);
    const auto office = core::devices::LinkedDeviceRepository(*laptop.database).find(officeThere);
    ASSERT_TRUE(office.has_value());
    const auto bytes = contentOf(writeArchive("here.vlbackup", "library-here"));
    const auto digest = [](const std::string& content) {
        const auto file = std::filesystem::temp_directory_path() / "vellumora-digest.bin";
        std::ofstream(file, std::ios::binary) << content;
        const auto hex = core::backup::sha256OfFile(file);
        std::filesystem::remove(file);
        return hex;
    };
    const auto piece = [&](std::uint64_t offset, std::size_t length, const std::string& sha) {
        return onLaptop().receive(
            *office,
            nlohmann::json{{"size", bytes.size()}, {"offset", offset}, {"sha256", sha}}.dump() +
                "\n" + bytes.substr(offset, length));
    };
    const auto half = bytes.size() / 2;

    // A piece that does not follow what came is refused; the archive must start again.
    EXPECT_EQ(piece(half, bytes.size() - half, digest(bytes)).first, 409);
    EXPECT_EQ(piece(0, half, digest(bytes)).first, 200);
    EXPECT_EQ(piece(half + 1, bytes.size() - half - 1, digest(bytes)).first, 409);
    // Every byte came, but not the archive the digest names.
    EXPECT_EQ(piece(0, half, digest(bytes + "x")).first, 200);
    const auto [status, answer] = piece(half, bytes.size() - half, digest(bytes + "x"));
    EXPECT_EQ(status, 400);
    EXPECT_THAT(answer, HasSubstr("altered"));
    // A header that lies about the piece.
    EXPECT_EQ(piece(0, bytes.size(), "not-a-digest").first, 400);
    EXPECT_EQ(
        onLaptop()
            .receive(*office,
                     nlohmann::json{{"size", 4}, {"offset", 0}, {"sha256", digest(bytes)}}.dump() +
                         "\n" + bytes.substr(0, 10))
            .first,
        400);
    EXPECT_TRUE(onLaptop().held().empty());

    // Whole and in order, it is kept.
    EXPECT_EQ(piece(0, half, digest(bytes)).first, 200);
    EXPECT_EQ(piece(half, bytes.size() - half, digest(bytes)).first, 200);
    ASSERT_EQ(onLaptop().held().size(), 1u);
}

} // namespace

namespace {

// Files below `folder`, by their path from it.
std::vector<std::string> filesUnder(const std::filesystem::path& folder)
{
    std::vector<std::string> files;
    std::error_code error;
    for (std::filesystem::recursive_directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error))
        if (it->is_regular_file())
            files.push_back(std::filesystem::relative(it->path(), folder).string());
    return files;
}

} // namespace

// The laptop keeps the archives of its devices on a small file system of its own: an archive
// without room to spare beside it is refused before a byte of it is written, and one whose write
// fails half-way leaves nothing behind.
TEST_F(DeviceArchivesTest, AnArchiveTakesNoRoomTheLibraryNeeds)
{
    const auto [laptopHere, officeThere] = pairConfirmed(laptop);
    ASSERT_NE(laptopHere, 0);
    // A cover that does not pack makes the archive larger than the small file system.
    std::filesystem::create_directories(dir.path() / "covers");
    std::mt19937 random(7);
    std::string noise(600 * 1024, '\0');
    for (auto& byte : noise)
        byte = static_cast<char>(random());
    std::ofstream(dir.path() / "covers" / "dune.jpg", std::ios::binary) << noise;
    const auto archive = writeArchive("here.vlbackup", "library-here");
    ASSERT_GT(std::filesystem::file_size(archive), 500u * 1024u);

    SmallFileSystem disk(onLaptop().folder(), 256 * 1024);
    if (!disk.mounted())
        GTEST_SKIP() << "this machine does not let the test mount a small file system";
    const auto refused = send(laptopHere, archive, 64 * 1024);
    EXPECT_THAT(refused.second, HasSubstr("(507)"));
    EXPECT_THAT(refused.second, HasSubstr("not enough free space"));
    EXPECT_TRUE(filesUnder(onLaptop().folder()).empty());

    // The room there by its own account, the disk fills under the pieces all the same.
    core::backup::setFreeBytesProbe([](const std::filesystem::path&) { return 8ull << 30; });
    const auto failed = send(laptopHere, archive, 64 * 1024);
    core::backup::setFreeBytesProbe({});
    EXPECT_THAT(failed.second, HasSubstr("(507)"));
    EXPECT_THAT(failed.second, HasSubstr("cannot be written"));
    EXPECT_TRUE(filesUnder(onLaptop().folder()).empty()) << "no part file is left";
    EXPECT_TRUE(onLaptop().held().empty());
}

TEST_F(DeviceArchivesTest, WhatCameOfAnUnfinishedArchiveIsGoneWhenTheListenerStarts)
{
    const auto [laptopHere, officeThere] = pairConfirmed(laptop);
    ASSERT_NE(laptopHere, 0);
    ASSERT_EQ(send(laptopHere, writeArchive("here.vlbackup", "library-here"), 1000).first, 200);
    // A later archive was on its way when the laptop stopped.
    const auto deviceFolder = onLaptop().folder() / std::to_string(officeThere);
    std::ofstream(deviceFolder / "incoming.part", std::ios::binary) << std::string(5000, 'x');
    std::ofstream(deviceFolder / "incoming.json") << R"({"size": 9000, "sha256": "ab"})";

    laptop.listener.stop();
    laptop.port = laptop.listener.start("127.0.0.1", 0);
    const auto kept = filesUnder(deviceFolder);
    EXPECT_EQ(std::set<std::string>(kept.begin(), kept.end()),
              (std::set<std::string>{"archive.json", "archive.vlbackup"}));
    EXPECT_EQ(onLaptop().held().size(), 1u) << "the archive that arrived whole stays";
}

// One device's archive is checked and written while another's pieces arrive: the first device's
// piece is held (by the free-space question it asks) and the second's is taken meanwhile.
TEST_F(DeviceArchivesTest, OneDevicesArchiveDoesNotHoldAnothersPieces)
{
    const DeviceArchives receiver(laptop.installation());
    protocol::CoreLinkedDevice first;
    first.id = 1;
    first.name = "Desk";
    protocol::CoreLinkedDevice second = first;
    second.id = 2;
    second.name = "Tablet";
    const auto piece = [](std::uint64_t size, std::size_t bytes) {
        return nlohmann::json{{"size", size}, {"offset", 0}, {"sha256", std::string(64, 'a')}}
                   .dump() +
               "\n" + std::string(bytes, 'x');
    };
    std::promise<void> release;
    const auto released = release.get_future().share();
    std::promise<void> held;
    core::backup::setFreeBytesProbe([&](const std::filesystem::path& folder) {
        if (folder.filename() == "1") {
            held.set_value();
            released.wait();
        }
        return std::optional<std::uint64_t>(8ull << 30);
    });
    auto firstPiece =
        std::async(std::launch::async, [&] { return receiver.receive(first, piece(200, 100)); });
    held.get_future().wait();
    auto secondPiece =
        std::async(std::launch::async, [&] { return receiver.receive(second, piece(200, 100)); });
    const bool secondTaken =
        secondPiece.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    release.set_value();
    EXPECT_TRUE(secondTaken) << "the second device waited for the first";
    EXPECT_EQ(secondPiece.get().first, 200);
    EXPECT_EQ(firstPiece.get().first, 200);
    core::backup::setFreeBytesProbe({});
}
