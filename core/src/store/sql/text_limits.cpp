#include "core/store/sql/text_limits.h"

#include "core/base/core_error.h"

#include <string>
#include <utility>

namespace vellumora::core::store {

namespace {

[[noreturn]] void tooLong(std::string_view key, std::size_t limit)
{
    throw CoreError(std::string(key) + " is longer than " + std::to_string(limit) + " bytes");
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
    using Book = protocol::CoreBook;
    const std::pair<const char*, const std::optional<std::string> Book::*> texts[] = {
        {"author", &Book::author},
        {"isbn", &Book::isbn},
        {"summary", &Book::summary},
        {"publisher", &Book::publisher},
        {"cover_url", &Book::coverUrl},
        {"large_cover_url", &Book::largeCoverUrl},
        {"reading_status", &Book::readingStatus},
        {"subjects", &Book::subjects},
        {"finished_reading_at", &Book::finishedReadingAt},
        {"started_reading_at", &Book::startedReadingAt},
        {"added_at", &Book::addedAt},
        {"hub_cover_upload_failed_at", &Book::hubCoverUploadFailedAt},
    };
    for (const auto& [key, field] : texts)
        if (const auto& text = book.*field)
            check(key, *text);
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
