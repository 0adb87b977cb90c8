#include "booklist/zip_archive.h"

#include "booklist/book_list_text.h"

#include <zip.h>

#include <algorithm>
#include <memory>

namespace vellumora::booklist {

namespace {

[[noreturn]] void fail(const std::string& message)
{
    throw BookListError(BookListError::Kind::Unreadable, message);
}

[[noreturn]] void failWith(const std::string& what, zip_error_t* error)
{
    const std::string reason = zip_error_strerror(error);
    zip_error_fini(error);
    fail("The workbook is damaged (" + what + ": " + reason + ")");
}

} // namespace

bool ZipArchive::looksLikeZip(std::string_view bytes)
{
    return bytes.size() >= 4 && bytes.substr(0, 4) == std::string_view("PK\x03\x04", 4);
}

ZipArchive::ZipArchive(std::string_view bytes)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    if (!source)
        failWith("its zip archive cannot be opened", &error);
    zip_ = zip_open_from_source(source, ZIP_RDONLY, &error);
    if (!zip_) {
        zip_source_free(source);
        if (zip_error_code_zip(&error) == ZIP_ER_NOZIP) {
            zip_error_fini(&error);
            fail("The file is not an XLSX workbook (not a zip archive)");
        }
        failWith("its zip archive cannot be opened", &error);
    }
    zip_error_fini(&error);
}

ZipArchive::~ZipArchive()
{
    if (zip_)
        zip_discard(zip_);
}

bool ZipArchive::contains(const std::string& name) const
{
    return zip_name_locate(zip_, name.c_str(), 0) >= 0;
}

std::optional<std::string> ZipArchive::read(const std::string& name, std::uint64_t limit) const
{
    const zip_int64_t index = zip_name_locate(zip_, name.c_str(), 0);
    if (index < 0)
        return std::nullopt;
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(zip_, static_cast<zip_uint64_t>(index), 0, &stat) != 0 ||
        !(stat.valid & ZIP_STAT_SIZE))
        fail("The workbook is damaged (bad zip entry " + name + ")");
    if (stat.size > limit)
        throw BookListError(BookListError::Kind::TooLarge,
                            "The workbook is too large once unpacked");

    const std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> file(
        zip_fopen_index(zip_, static_cast<zip_uint64_t>(index), 0), &zip_fclose);
    if (!file)
        fail("The workbook cannot be unpacked (zip entry " + name + ": " + zip_strerror(zip_) +
             ")");
    std::string out;
    out.reserve(static_cast<std::size_t>(stat.size));
    char buffer[64 * 1024];
    for (;;) {
        const zip_int64_t got = zip_fread(file.get(), buffer, sizeof buffer);
        if (got < 0)
            fail("The workbook is damaged (zip entry " + name + ": " +
                 zip_file_strerror(file.get()) + ")");
        if (got == 0)
            break;
        if (out.size() + static_cast<std::uint64_t>(got) > std::min(limit, stat.size))
            fail("The workbook is damaged (zip entry " + name +
                 " unpacks to more than it declares)");
        out.append(buffer, static_cast<std::size_t>(got));
    }
    if (out.size() != stat.size)
        fail("The workbook is damaged (zip entry " + name + " is cut short)");
    return out;
}

} // namespace vellumora::booklist
