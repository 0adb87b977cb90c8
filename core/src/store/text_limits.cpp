#include "core/store/text_limits.h"

#include "core/base/core_error.h"

#include <string>

namespace vellumora::core::store {

namespace {

[[noreturn]] void tooLong(std::string_view key, std::size_t limit)
{
    throw CoreError(std::string(key) + " is longer than " + std::to_string(limit) + " bytes");
}

void checkOptional(std::string_view key, const std::optional<std::string>& text)
{
    if (text)
        TextLimits::check(key, *text);
}

} // namespace

std::size_t TextLimits::limitOf(std::string_view key)
{
    if (key == "summary" || key == "description" || key == "notes" || key == "content")
        return kMaxLongTextBytes;
    if (key == "subjects" || key == "digital_formats")
        return kMaxListTextBytes;
    return kMaxTextBytes;
}

void TextLimits::check(std::string_view key, std::string_view text)
{
    const auto limit = limitOf(key);
    if (text.size() > limit)
        tooLong(key, limit);
}

void TextLimits::checkBook(const protocol::CoreBook& book)
{
    check("title", book.title);
    checkOptional("author", book.author);
    checkOptional("isbn", book.isbn);
    checkOptional("summary", book.summary);
    checkOptional("publisher", book.publisher);
    checkOptional("cover_url", book.coverUrl);
    checkOptional("large_cover_url", book.largeCoverUrl);
    checkOptional("reading_status", book.readingStatus);
    checkOptional("subjects", book.subjects);
    checkOptional("finished_reading_at", book.finishedReadingAt);
    checkOptional("started_reading_at", book.startedReadingAt);
    checkOptional("added_at", book.addedAt);
    checkOptional("hub_cover_upload_failed_at", book.hubCoverUploadFailedAt);
    if (book.digitalFormats) {
        if (book.digitalFormats->size() > kMaxListItems)
            throw CoreError("digital_formats holds more than " + std::to_string(kMaxListItems) +
                            " texts");
        for (const auto& format : *book.digitalFormats)
            if (format.size() > kMaxTextBytes)
                tooLong("digital_formats", kMaxTextBytes);
    }
}

} // namespace vellumora::core::store
