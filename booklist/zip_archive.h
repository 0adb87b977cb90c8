#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vellumora::booklist {

// Reads entries of a zip archive held in memory (the container of xlsx workbooks): the central
// directory at the end of the archive lists the entries; an entry is stored or deflated and its
// CRC-32 is checked. Archives split over several files and ZIP64 archives are not read.
//
// Every failure throws BookListError (unreadable) with a text for the user.
class ZipArchive
{
public:
    // Entries larger than this once unpacked are refused, so that a small file cannot unpack
    // into gigabytes.
    static constexpr std::uint64_t kMaxEntryBytes = 512ull * 1024 * 1024;

    // `bytes` must outlive the archive. Throws when they hold no zip archive.
    explicit ZipArchive(std::string_view bytes);

    static bool looksLikeZip(std::string_view bytes);

    bool contains(const std::string& name) const;
    // The unpacked entry, none when the archive has no entry of that name.
    std::optional<std::string> read(const std::string& name) const;

private:
    struct Entry
    {
        std::string name;
        std::uint16_t method = 0;
        std::uint32_t crc = 0;
        std::uint64_t packedSize = 0;
        std::uint64_t size = 0;
        std::uint64_t localHeader = 0;
    };

    std::string_view bytes_;
    std::vector<Entry> entries_;
};

} // namespace vellumora::booklist
