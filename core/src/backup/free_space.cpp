#include "core/backup/free_space.h"

#include <mutex>

namespace vellumora::core::backup {

namespace {

std::mutex probeMutex;
FreeBytesProbe& probe()
{
    static FreeBytesProbe installed;
    return installed;
}

} // namespace

void setFreeBytesProbe(FreeBytesProbe replacement)
{
    std::lock_guard lock(probeMutex);
    probe() = std::move(replacement);
}

std::optional<std::uint64_t> freeBytes(const std::filesystem::path& folder)
{
    FreeBytesProbe installed;
    {
        std::lock_guard lock(probeMutex);
        installed = probe();
    }
    // Asked outside the lock: writers into different folders do not wait for each other.
    if (installed)
        return installed(folder);
    std::error_code error;
    auto existing = folder;
    while (!existing.empty() && !std::filesystem::exists(existing, error) &&
           existing.has_relative_path())
        existing = existing.parent_path();
    const auto space = std::filesystem::space(existing, error);
    if (error || space.available == static_cast<std::uintmax_t>(-1))
        return std::nullopt;
    return static_cast<std::uint64_t>(space.available);
}

bool hasRoomFor(const std::filesystem::path& folder, std::uint64_t bytes)
{
    const auto free = freeBytes(folder);
    return !free || (bytes <= *free && *free - bytes >= kSpareBytes);
}

} // namespace vellumora::core::backup
