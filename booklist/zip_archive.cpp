#include "booklist/zip_archive.h"

#include "booklist/book_list_text.h"

#include <zlib.h>

#include <algorithm>

namespace vellumora::booklist {

namespace {

constexpr std::uint32_t kLocalHeader = 0x04034b50;
constexpr std::uint32_t kCentralHeader = 0x02014b50;
constexpr std::uint32_t kEndOfDirectory = 0x06054b50;
constexpr std::size_t kEndOfDirectorySize = 22;

[[noreturn]] void fail(const std::string& message)
{
    throw BookListError(BookListError::Kind::Unreadable, message);
}

std::uint32_t le(std::string_view bytes, std::uint64_t at, int width)
{
    if (at + static_cast<std::uint64_t>(width) > bytes.size())
        fail("The workbook is damaged (its zip archive is cut short)");
    std::uint32_t value = 0;
    for (int i = width - 1; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::uint64_t>(i)]);
    return value;
}

} // namespace

bool ZipArchive::looksLikeZip(std::string_view bytes)
{
    return bytes.size() >= 4 && le(bytes, 0, 4) == kLocalHeader;
}

ZipArchive::ZipArchive(std::string_view bytes) : bytes_(bytes)
{
    if (bytes.size() < kEndOfDirectorySize)
        fail("The file is not an XLSX workbook (not a zip archive)");
    // The end record sits at the end, followed only by an archive comment of up to 64 KiB.
    std::optional<std::uint64_t> end;
    const std::uint64_t lowest =
        bytes.size() > kEndOfDirectorySize + 0xFFFF ? bytes.size() - kEndOfDirectorySize - 0xFFFF
                                                     : 0;
    for (std::uint64_t at = bytes.size() - kEndOfDirectorySize + 1; at-- > lowest;) {
        if (le(bytes, at, 4) == kEndOfDirectory) {
            end = at;
            break;
        }
    }
    if (!end)
        fail("The file is not an XLSX workbook (not a zip archive)");
    const auto count = le(bytes, *end + 10, 2);
    const std::uint64_t directorySize = le(bytes, *end + 12, 4);
    std::uint64_t at = le(bytes, *end + 16, 4);
    if (count == 0xFFFF || at == 0xFFFFFFFF || directorySize == 0xFFFFFFFF)
        fail("The workbook is a ZIP64 archive, which cannot be read");
    if (at + directorySize > *end)
        fail("The workbook is damaged (its zip directory lies outside the file)");
    entries_.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        if (le(bytes, at, 4) != kCentralHeader)
            fail("The workbook is damaged (bad zip directory entry)");
        Entry entry;
        entry.method = static_cast<std::uint16_t>(le(bytes, at + 10, 2));
        entry.crc = le(bytes, at + 16, 4);
        entry.packedSize = le(bytes, at + 20, 4);
        entry.size = le(bytes, at + 24, 4);
        const auto nameLength = le(bytes, at + 28, 2);
        const auto extraLength = le(bytes, at + 30, 2);
        const auto commentLength = le(bytes, at + 32, 2);
        entry.localHeader = le(bytes, at + 42, 4);
        if (at + 46 + nameLength > bytes.size())
            fail("The workbook is damaged (its zip archive is cut short)");
        entry.name = std::string(bytes.substr(at + 46, nameLength));
        entries_.push_back(std::move(entry));
        at += 46ull + nameLength + extraLength + commentLength;
    }
}

bool ZipArchive::contains(const std::string& name) const
{
    return std::any_of(entries_.begin(), entries_.end(),
                       [&](const Entry& e) { return e.name == name; });
}

std::optional<std::string> ZipArchive::read(const std::string& name) const
{
    const auto it = std::find_if(entries_.begin(), entries_.end(),
                                 [&](const Entry& e) { return e.name == name; });
    if (it == entries_.end())
        return std::nullopt;
    const Entry& entry = *it;
    if (le(bytes_, entry.localHeader, 4) != kLocalHeader)
        fail("The workbook is damaged (bad zip entry " + name + ")");
    const std::uint64_t data = entry.localHeader + 30 + le(bytes_, entry.localHeader + 26, 2) +
                               le(bytes_, entry.localHeader + 28, 2);
    if (data + entry.packedSize > bytes_.size())
        fail("The workbook is damaged (zip entry " + name + " is cut short)");
    if (entry.size > kMaxEntryBytes)
        fail("The workbook is too large once unpacked");
    const auto packed = bytes_.substr(data, entry.packedSize);

    std::string out;
    if (entry.method == 0) {
        if (entry.packedSize != entry.size)
            fail("The workbook is damaged (zip entry " + name + " has a wrong size)");
        out.assign(packed);
    } else if (entry.method == 8) {
        out.resize(entry.size);
        z_stream stream{};
        if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
            fail("The workbook cannot be unpacked (zlib failed to start)");
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
        stream.avail_in = static_cast<uInt>(packed.size());
        stream.next_out = reinterpret_cast<Bytef*>(out.data());
        stream.avail_out = static_cast<uInt>(out.size());
        const int status = inflate(&stream, Z_FINISH);
        const auto produced = stream.total_out;
        inflateEnd(&stream);
        // Z_BUF_ERROR with no room left means the entry unpacks to more than it declared.
        if (status != Z_STREAM_END || produced != entry.size)
            fail("The workbook is damaged (zip entry " + name + " does not unpack)");
    } else {
        fail("The workbook uses a zip compression method that cannot be read (" +
             std::to_string(entry.method) + ")");
    }
    const auto crc = crc32(0L, reinterpret_cast<const Bytef*>(out.data()),
                           static_cast<uInt>(out.size()));
    if (crc != entry.crc)
        fail("The workbook is damaged (zip entry " + name + " fails its checksum)");
    return out;
}

} // namespace vellumora::booklist
