/*
 * Wraps C stdio files, syncing, hashing and temporary names for the backup code, turning most
 * failures into CoreError. OutputFile and InputFile each own one stream and count the bytes that
 * pass through it. Output becomes certain in steps: write() may leave bytes in the stdio buffer,
 * sync() pushes them to the disk, and close() reports what the final flush met. Cleanup helpers
 * and destructors ignore errors instead.
 */
#include "core/backup/file_ops.h"

#include "base/secret_file.h"
#include "core/base/core_error.h"
#include "core/crypto/sodium_support.h"

#include <sodium.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <vector>

#if !defined(_WIN32)
#include <fcntl.h>
#include <unistd.h>
#endif

namespace vellumora::core::backup {

namespace {
// Reads errno, so call it straight after the call that failed.
std::string systemError(const std::string& what, const std::filesystem::path& path)
{
    return what + " " + path.string() + ": " + std::strerror(errno);
}

// Covers only what the system already has; bytes still in the stdio buffer must be flushed first.
int syncHandle(std::FILE* file)
{
#if defined(_WIN32)
    return _commit(_fileno(file));
#else
    return ::fsync(::fileno(file));
#endif
}
} // namespace

// Each byte gives two digits, so randomHex(6) is 12 characters long.
std::string randomHex(std::size_t bytes)
{
    crypto::ensureSodium();
    std::vector<std::uint8_t> raw(bytes);
    randombytes_buf(raw.data(), raw.size());
    return crypto::toHex(raw.data(), raw.size());
}

std::filesystem::path partPathFor(const std::filesystem::path& target)
{
    auto part = target;
    // += extends the file name itself, where / would name an entry inside the target.
    part += ".part-" + randomHex(6);
    return part;
}

OutputFile::OutputFile(const std::filesystem::path& path) : path_(path)
{
    file_ = std::fopen(path.string().c_str(), "wb");
    if (!file_)
        throw CoreError(systemError("Cannot create", path));
    // A 1 MiB buffer; setvbuf must come before any other operation on the stream.
    std::setvbuf(file_, nullptr, _IOFBF, 1 << 20);
}

OutputFile::~OutputFile()
{
    if (file_)
        std::fclose(file_);
}

void OutputFile::write(const void* data, std::size_t size)
{
    // A zero size skips fwrite, so the null pointer of an empty buffer is not passed on.
    if (size && std::fwrite(data, 1, size, file_) != size)
        throw CoreError(systemError("Cannot write", path_));
    written_ += size;
}

void OutputFile::writeAt(std::uint64_t offset, const void* data, std::size_t size)
{
    // Only bytes already written may be replaced: with 100 written, 4 bytes at offset 96 fit, but
    // at 97 they throw. written_ therefore stays unchanged.
    if (offset + size > written_)
        throw CoreError("Cannot write " + path_.string() + ": past the end");
    if (::fseeko(file_, static_cast<off_t>(offset), SEEK_SET) != 0 ||
        (size && std::fwrite(data, 1, size, file_) != size) || ::fseeko(file_, 0, SEEK_END) != 0)
        throw CoreError(systemError("Cannot write", path_));
}

void OutputFile::sync()
{
    if (std::fflush(file_) != 0 || syncHandle(file_) != 0)
        throw CoreError(systemError("Cannot write", path_));
}

void OutputFile::close()
{
    if (!file_)
        return;
    const int result = std::fclose(file_);
    // Cleared before the throw: fclose gives up the stream even when it fails, and the destructor
    // must not close it again.
    file_ = nullptr;
    if (result != 0)
        throw CoreError(systemError("Cannot write", path_));
}

InputFile::InputFile(const std::filesystem::path& path) : path_(path)
{
    file_ = std::fopen(path.string().c_str(), "rb");
    if (!file_)
        throw CoreError(systemError("Cannot open", path));
    std::setvbuf(file_, nullptr, _IOFBF, 1 << 20);
    std::error_code error;
    // Taken once at opening; readWholeFile() compares what it reads with this size to notice a
    // change.
    size_ = std::filesystem::file_size(path, error);
    if (error)
        throw CoreError("Cannot read " + path.string() + ": " + error.message());
}

InputFile::~InputFile()
{
    if (file_)
        std::fclose(file_);
}

std::size_t InputFile::read(void* data, std::size_t size)
{
    const std::size_t got = std::fread(data, 1, size, file_);
    // A short count alone is the end of the file; only ferror tells a real read error from it.
    if (got < size && std::ferror(file_))
        throw CoreError(systemError("Cannot read", path_));
    position_ += got;
    return got;
}

void InputFile::readExact(void* data, std::size_t size)
{
    if (read(data, size) != size)
        throw CoreError("Unexpected end of " + path_.string());
}

RemoveOnExit::~RemoveOnExit()
{
    // release() empties the path, which leaves nothing to remove.
    if (path_.empty())
        return;
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

void removeLeftovers(const std::filesystem::path& folder, const std::string& prefix,
                     const std::string& marker)
{
    // Matches are collected first and removed afterwards, because removing entries during the walk
    // could disturb the iterator.
    std::error_code error;
    std::vector<std::filesystem::path> found;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        const auto name = it->path().filename().string();
        // The marker is searched for after the prefix; an empty marker, the default, accepts every
        // name with that prefix.
        if (name.rfind(prefix, 0) == 0 && name.find(marker, prefix.size()) != std::string::npos)
            found.push_back(it->path());
    }
    for (const auto& path : found)
        std::filesystem::remove_all(path, error);
}

void syncFile(const std::filesystem::path& file)
{
    // Opening for append writes nothing and gives a handle to sync.
    std::FILE* handle = std::fopen(file.string().c_str(), "ab");
    if (!handle)
        throw CoreError(systemError("Cannot open", file));
    const int result = syncHandle(handle);
    std::fclose(handle);
    if (result != 0)
        throw CoreError(systemError("Cannot write", file));
}

void syncFolder(const std::filesystem::path& folder)
{
#if !defined(_WIN32)
    // An empty path stands for the current folder, as parent_path() of a bare file name is empty.
    // Failures here are ignored, so durability of the rename is best effort.
    const int fd = ::open(folder.empty() ? "." : folder.string().c_str(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
#else
    (void)folder;
#endif
}

void writeFileAtomically(const std::filesystem::path& target, const std::uint8_t* bytes,
                         std::size_t size)
{
    try {
        base::writeSecretFile(target, {bytes, size});
    } catch (const std::system_error& e) {
        // Translated so that callers meet CoreError here as in the other helpers.
        throw CoreError(std::string("Cannot write ") + target.string() + ": " + e.what());
    }
}

std::string sha256OfFile(const std::filesystem::path& file)
{
    InputFile in(file);
    Sha256 digest;
    std::vector<std::uint8_t> buffer(1 << 20);
    // Reads 1 MiB at a time, so memory use does not grow with the file; a count of 0 ends the
    // loop.
    while (const auto got = in.read(buffer.data(), buffer.size()))
        digest.update(buffer.data(), got);
    return digest.finishHex();
}

} // namespace vellumora::core::backup
