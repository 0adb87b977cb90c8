#include "core/store/sql/text_limits.h"

#include "core/base/core_error.h"

#include <nlohmann/json.hpp>

#include <string>
#include <utility>

namespace vellumora::core::store {

namespace {

[[noreturn]] void tooLong(std::string_view key, std::size_t limit)
{
    throw CoreError(std::string(key) + " is longer than " + std::to_string(limit) + " bytes");
}

// "firstName" → "first_name": a field as the local API's bodies name it.
std::string bodyKeyOf(std::string_view field)
{
    std::string key;
    for (const char c : field) {
        if (c >= 'A' && c <= 'Z') {
            key += '_';
            key += static_cast<char>(c - 'A' + 'a');
        } else {
            key += c;
        }
    }
    return key;
}

void checkList(std::string_view key, const std::vector<std::string>& list)
{
    if (list.size() > TextLimits::kMaxListItems)
        throw CoreError(std::string(key) + " holds more than " +
                        std::to_string(TextLimits::kMaxListItems) + " texts");
    for (const auto& item : list)
        if (item.size() > TextLimits::kMaxTextBytes)
            tooLong(key, TextLimits::kMaxTextBytes);
}

// A book's subjects, stored as the JSON text of their list: each one a text of its own, however
// long the list may be.
void checkSubjects(const std::string& subjects)
{
    TextLimits::check("subjects", subjects);
    if (subjects.size() <= TextLimits::kMaxTextBytes)
        return;
    const auto list = nlohmann::json::parse(subjects, nullptr, false);
    if (!list.is_array())
        return;
    if (list.size() > TextLimits::kMaxListItems)
        throw CoreError("subjects holds more than " + std::to_string(TextLimits::kMaxListItems) +
                        " texts");
    for (const auto& subject : list) {
        const auto size = subject.is_string() ? subject.get_ref<const std::string&>().size()
                                              : subject.dump().size();
        if (size > TextLimits::kMaxTextBytes)
            throw CoreError("a subject is longer than " +
                            std::to_string(TextLimits::kMaxTextBytes) + " bytes");
    }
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

void TextLimits::check(std::string_view key, const std::optional<std::string>& text)
{
    if (text)
        check(key, *text);
}

void TextLimits::checkField(std::string_view name, const std::string& text)
{
    // Every limit is at least kMaxTextBytes: shorter texts need no key.
    if (text.size() > kMaxTextBytes)
        check(bodyKeyOf(name), text);
}

void TextLimits::checkField(std::string_view name, const std::optional<std::string>& text)
{
    if (text)
        checkField(name, *text);
}

void TextLimits::checkField(std::string_view name, const std::vector<std::string>& list)
{
    checkList(bodyKeyOf(name), list);
}

void TextLimits::checkField(std::string_view name,
                            const std::optional<std::vector<std::string>>& list)
{
    if (list)
        checkField(name, *list);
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
        {"finished_reading_at", &Book::finishedReadingAt},
        {"started_reading_at", &Book::startedReadingAt},
        {"added_at", &Book::addedAt},
        {"hub_cover_upload_failed_at", &Book::hubCoverUploadFailedAt},
    };
    for (const auto& [key, field] : texts)
        if (const auto& text = book.*field)
            check(key, *text);
    if (book.subjects)
        checkSubjects(*book.subjects);
    if (book.digitalFormats)
        checkList("digital_formats", *book.digitalFormats);
}

} // namespace vellumora::core::store
