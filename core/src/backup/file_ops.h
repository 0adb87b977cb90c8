#pragma once

// File helpers of the backup code: files written under a temporary name and renamed into place
// only when complete, streaming SHA-256, and random names for temporary files.

#include "core/crypto/sha256.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

namespace vellumora::core::backup {

// Lower-case hexadecimal of `bytes` random bytes, for temporary names.
std::string randomHex(std::size_t bytes);

// "<target>.part-<random>" in the target's folder: the same file system, so the final rename is
// atomic.
std::filesystem::path partPathFor(const std::filesystem::path& target);

// A file opened for writing that reports every failure (short write, full disk) as an exception.
class OutputFile
{
public:
    explicit OutputFile(const std::filesystem::path& path);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    void write(const void* data, std::size_t size);
    // Overwrites bytes already written at `offset`; later writes go on at the end.
    void writeAt(std::uint64_t offset, const void* data, std::size_t size);
    // Flushes and asks the system to put the bytes on the disk.
    void sync();
    void close();
    std::uint64_t written() const { return written_; }

private:
    std::filesystem::path path_;
    std::FILE* file_ = nullptr;
    std::uint64_t written_ = 0;
};

// A file opened for reading; read() answers fewer bytes than asked only at the end of the file.
class InputFile
{
public:
    explicit InputFile(const std::filesystem::path& path);
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    std::size_t read(void* data, std::size_t size);
    // Exactly `size` bytes; throws at the end of the file.
    void readExact(void* data, std::size_t size);
    std::uint64_t size() const { return size_; }
    std::uint64_t position() const { return position_; }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
    std::FILE* file_ = nullptr;
    std::uint64_t size_ = 0;
    std::uint64_t position_ = 0;
};

// Removes a file (or a folder with its content) when it goes out of scope, unless released.
class RemoveOnExit
{
public:
    explicit RemoveOnExit(std::filesystem::path path) : path_(std::move(path)) {}
    ~RemoveOnExit();
    RemoveOnExit(const RemoveOnExit&) = delete;
    RemoveOnExit& operator=(const RemoveOnExit&) = delete;
    void release() { path_.clear(); }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Removes what a run that crashed left in `folder`: the entries whose names start with `prefix`
// and contain `marker`. Runs are serialised in the process, so nothing removed is in use.
void removeLeftovers(const std::filesystem::path& folder, const std::string& prefix,
                     const std::string& marker = {});

// Puts a finished file's bytes on the disk.
void syncFile(const std::filesystem::path& file);

// Makes a rename inside `folder` durable (POSIX; a no-op where folders cannot be synced).
void syncFolder(const std::filesystem::path& folder);

// Replaces `target` with `bytes` through a temporary file and a rename; owner-only permissions
// (the key files' writer).
void writeFileAtomically(const std::filesystem::path& target, const std::uint8_t* bytes,
                         std::size_t size);

using crypto::Sha256;

std::string sha256OfFile(const std::filesystem::path& file);

} // namespace vellumora::core::backup
