/*
 * Checks that secret files are written through a temporary beside them, with owner-only rights,
 * and read back only at the expected size. Each test works in a folder of its own that is removed
 * afterwards.
 */
#include "base/secret_file.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

using namespace vellumora::base;
namespace fs = std::filesystem;

namespace {

class SecretFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id keeps test programs running side by side out of each other's folder; ids
        // come round again, so an old folder is cleared first.
        dir_ = fs::temp_directory_path() / ("secret_file_test-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    static void writeRaw(const fs::path& file, const std::string& bytes)
    {
        std::ofstream(file, std::ios::binary) << bytes;
    }

    fs::path dir_;
};

TEST_F(SecretFile, IsWrittenForTheOwnerOnlyAndReplacesTheOldFileWhole)
{
    // The "keys" folder does not exist yet, so the write has to create it.
    const auto file = dir_ / "keys" / "library.key";
    const std::array<std::uint8_t, 4> first{1, 2, 3, 4};
    const std::array<std::uint8_t, 4> second{9, 8, 7, 6};
    writeSecretFile(file, first);
    writeSecretFile(file, second);

    // The word struct is needed, because stat is also the name of the function called below.
    struct stat info
    {
    };
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600);
    std::array<std::uint8_t, 4> read{};
    ASSERT_TRUE(readSecretFile(file, read));
    EXPECT_EQ(read, second);
    EXPECT_FALSE(fs::exists(file.string() + ".tmp"));
}

TEST_F(SecretFile, AStaleTemporaryFromACrashDoesNotBlockTheNextWrite)
{
    const auto file = dir_ / "library.key";
    // The leftover is longer than the key: if its four bytes were not cut, the file would fail the
    // two-byte read below.
    writeRaw(file.string() + ".tmp", "half");
    const std::array<std::uint8_t, 2> key{5, 6};
    writeSecretFile(file, key);
    std::array<std::uint8_t, 2> read{};
    EXPECT_TRUE(readSecretFile(file, read));
    EXPECT_EQ(read, key);
}

TEST_F(SecretFile, AFailedWriteThrowsAndLeavesNoTemporaryBehind)
{
    // A folder in the key's place cannot be renamed over, whoever runs the test.
    const auto file = dir_ / "library.key";
    fs::create_directories(file / "inside");
    const std::array<std::uint8_t, 4> key{1, 2, 3, 4};
    EXPECT_THROW(writeSecretFile(file, key), std::system_error);
    // The failed write must leave what stood in the key's place as it was.
    EXPECT_TRUE(fs::is_directory(file / "inside"));
    EXPECT_FALSE(fs::exists(file.string() + ".tmp"));
}

TEST_F(SecretFile, OnlyAFileOfExactlyTheKeySizeIsRead)
{
    // The size of this array sets the size expected: three and five bytes are refused, four are
    // read.
    std::array<std::uint8_t, 4> key{};
    EXPECT_FALSE(readSecretFile(dir_ / "missing.key", key));
    writeRaw(dir_ / "short.key", "abc");
    EXPECT_FALSE(readSecretFile(dir_ / "short.key", key));
    writeRaw(dir_ / "long.key", "abcde");
    EXPECT_FALSE(readSecretFile(dir_ / "long.key", key));
    writeRaw(dir_ / "exact.key", "abcd");
    EXPECT_TRUE(readSecretFile(dir_ / "exact.key", key));
}

} // namespace
