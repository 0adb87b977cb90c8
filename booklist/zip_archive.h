#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct zip;

namespace vellumora::booklist {

// Reads entries of a zip archive held in memory (the container of xlsx workbooks) through libzip,
// which checks each entry's CRC-32. Unpacking stops at a limit rather than trusting the sizes the
// archive declares, so a small file cannot unpack into gigabytes.
//
// Every failure throws BookListError (unreadable) with a text for the user.
class ZipArchive
{
public:
    // The default limit of one unpacked entry.
    static constexpr std::uint64_t kMaxEntryBytes = 64ull * 1024 * 1024;

    // `bytes` must outlive the archive. Throws when they hold no zip archive.
    explicit ZipArchive(std::string_view bytes);
    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    static bool looksLikeZip(std::string_view bytes);

    bool contains(const std::string& name) const;
    // The unpacked entry, none when the archive has no entry of that name. Throws when it
    // unpacks to more than `limit` bytes or to another size than it declares.
    std::optional<std::string> read(const std::string& name,
                                    std::uint64_t limit = kMaxEntryBytes) const;

private:
    ::zip* zip_ = nullptr;
};

} // namespace vellumora::booklist
