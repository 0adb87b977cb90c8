/*
 * Replaces a key file through a temporary neighbour and reads it back only at its exact size. The
 * order in writeSecretFile carries the guarantee: data is written and synced before the rename,
 * and the folder is synced after it. Every failure after the temporary file is created removes it
 * before throwing.
 */
#include "base/secret_file.h"

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <string>
#include <system_error>

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

namespace vellumora::base {

namespace {

[[noreturn]] void fail(const std::string& what, const std::filesystem::path& file, int error)
{
    throw std::system_error(error, std::generic_category(), what + " " + file.string());
}

} // namespace

void writeSecretFile(const std::filesystem::path& file, std::span<const std::uint8_t> bytes)
{
    if (file.has_parent_path())
        std::filesystem::create_directories(file.parent_path());
    const auto temporary = file.string() + ".tmp";
    // A leftover from an interrupted run would make the O_EXCL open below fail.
    std::remove(temporary.c_str());
#ifdef _WIN32
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            out.close();
            std::remove(temporary.c_str());
            fail("cannot write", temporary, EIO);
        }
    }
#else
    // The mode is given at creation, so there is no moment when the file has wider permissions.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        fail("cannot create", temporary, errno);
    const bool written =
        ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()) &&
        ::fsync(fd) == 0;
    // Saved now because close and remove may overwrite errno. A short write need not set it, hence
    // the EIO fallback below.
    const int writeError = errno;
    ::close(fd);
    if (!written) {
        std::remove(temporary.c_str());
        fail("cannot write", temporary, writeError ? writeError : EIO);
    }
#endif
    // The error_code form does not throw, which leaves room to remove the temporary file first.
    std::error_code error;
    std::filesystem::rename(temporary, file, error);
    if (error) {
        std::remove(temporary.c_str());
        fail("cannot rename into place", file, error.value());
    }
#ifndef _WIN32
    // The rename itself reaches the disk only with its folder.
    const auto folder = file.has_parent_path() ? file.parent_path().string() : std::string(".");
    // A folder that cannot be opened is no error: the new file is already in place.
    if (const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
#endif
}

bool readSecretFile(const std::filesystem::path& file, std::span<std::uint8_t> into)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return false;
    in.read(reinterpret_cast<char*>(into.data()), static_cast<std::streamsize>(into.size()));
    // With a 32-byte `into`, a 31-byte file fails the count and a 33-byte one fails the peek.
    // `into` may hold partial data when the answer is false.
    return in.gcount() == static_cast<std::streamsize>(into.size()) &&
           in.peek() == std::ifstream::traits_type::eof();
}

} // namespace vellumora::base
