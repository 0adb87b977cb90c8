#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>

namespace vellumora::core::backup {

// What a large file written beside the library leaves free: the library's own writes must never
// find the disk full because of it.
inline constexpr std::uint64_t kSpareBytes = 1ull << 30;

// Bytes this process may still write on the file system of `folder` (or of its nearest existing
// parent); none when that cannot be told.
std::optional<std::uint64_t> freeBytes(const std::filesystem::path& folder);

// Whether `bytes` more fit in `folder` with kSpareBytes left over. A file system that cannot tell
// its free space is taken at its word: the write itself fails then.
bool hasRoomFor(const std::filesystem::path& folder, std::uint64_t bytes);

// Answers freeBytes() in place of the file system while set (empty: the file system again), for
// tests of what happens when the room is there but a write still fails.
using FreeBytesProbe = std::function<std::optional<std::uint64_t>(const std::filesystem::path&)>;
void setFreeBytesProbe(FreeBytesProbe probe);

} // namespace vellumora::core::backup
