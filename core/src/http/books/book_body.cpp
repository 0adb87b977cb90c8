/*
 * Reads the JSON body of a create or update request into a book record plus a separate language
 * value. Both entry points run the same apply(), which changes a field only when its key is
 * present: a create starts from a blank record with two flags preset, an update from a copy of the
 * stored one. A refused value throws BadRequest through the entry point, so the caller never gets
 * a half-filled result.
 */
#include "core/http/books/book_body.h"

#include "core/http/record_request.h"
#include "core/store/sql/text_limits.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace vellumora::core::http {

using nlohmann::ordered_json;

namespace {

// A key holding null counts as present; this is what lets null clear a field while a missing key
// leaves it alone.
bool has(const ordered_json& body, const char* key)
{
    return body.contains(key);
}

BadRequest outOfRange(const char* key)
{
    return BadRequest(std::string(key) + " is out of range");
}

// A whole number, or a text holding one; anything else (a real with a fraction, a word) gives
// none. A whole number beyond the 32-bit range is refused rather than dropped.
std::optional<std::int32_t> wholeNumber(const ordered_json& body, const char* key)
{
    const auto& value = body.at(key);
    if (value.is_number_integer())
        return int32Field(body, key);
    if (value.is_number_float()) {
        // nlohmann parses an integer literal too big for 64 bits as a double, so such numbers are
        // refused here. 3e9 throws too, while 12.5 gives none.
        const double number = value.get<double>();
        if (std::isfinite(number) && number == std::trunc(number) &&
            (number < std::numeric_limits<std::int32_t>::min() ||
             number > std::numeric_limits<std::int32_t>::max()))
            throw outOfRange(key);
        return std::nullopt;
    }
    if (!value.is_string())
        return std::nullopt;
    const auto& text = value.get_ref<const std::string&>();
    std::int32_t number = 0;
    // from_chars skips no spaces and takes no plus sign, so "2005" gives 2005 but " 2005" and the
    // empty text give none.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
    // Digits that overflow are refused only when they fill the whole text: "3000000000" throws,
    // "3000000000x" gives none.
    if (ec == std::errc::result_out_of_range && end == text.data() + text.size())
        throw outOfRange(key);
    if (ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return number;
}

std::string nonBlankTitle(const ordered_json& body)
{
    const auto title = textField(body, "title");
    // Only space, tab, CR and LF count as blank. The title is returned untrimmed.
    if (!title || title->find_first_not_of(" \t\r\n") == std::string::npos)
        throw BadRequest("title is required");
    return *title;
}

std::optional<std::vector<std::string>> textList(const ordered_json& body, const char* key)
{
    const auto& value = body.at(key);
    // Null gives none, which differs from the empty vector an empty list gives.
    if (value.is_null())
        return std::nullopt;
    if (!value.is_array())
        throw BadRequest(std::string(key) + " must be a list of texts");
    std::vector<std::string> texts;
    // Checked before the loop, so an overlong list is refused before any text is copied.
    if (value.size() > store::TextLimits::kMaxListItems)
        throw BadRequest(std::string(key) + " holds more than " +
                         std::to_string(store::TextLimits::kMaxListItems) + " texts");
    for (const auto& item : value) {
        if (!item.is_string())
            throw BadRequest(std::string(key) + " must be a list of texts");
        // size() counts bytes, not characters: "é" in UTF-8 uses two.
        if (item.get_ref<const std::string&>().size() > store::TextLimits::kMaxTextBytes)
            throw BadRequest(std::string(key) + " holds a text longer than " +
                             std::to_string(store::TextLimits::kMaxTextBytes) + " bytes");
        texts.push_back(item.get<std::string>());
    }
    return texts;
}

bool flag(const ordered_json& body, const char* key, std::optional<bool> byDefault)
{
    if (auto value = boolField(body, key))
        return *value;
    // Updates pass no default, so a null there is an error instead of resetting the stored flag.
    if (byDefault)
        return *byDefault;
    throw BadRequest(std::string(key) + " must be true or false");
}

// Puts every key the body holds over `book`. `creating` gives "owned" and "private" their
// defaults for null and makes the title required.
void apply(const ordered_json& body, protocol::CoreBook& book, bool creating)
{
    // On update a null title keeps the stored one, but a blank text is still refused.
    if (creating || (has(body, "title") && !body.at("title").is_null()))
        book.title = nonBlankTitle(body);

    // Member pointers let one loop fill the fields that share the plain text rule. Title and
    // summary have rules of their own and stay out of the table.
    const std::pair<const char*, std::optional<std::string> protocol::CoreBook::*> texts[] = {
        {"author", &protocol::CoreBook::author},
        {"isbn", &protocol::CoreBook::isbn},
        {"publisher", &protocol::CoreBook::publisher},
        {"cover_url", &protocol::CoreBook::coverUrl},
        {"reading_status", &protocol::CoreBook::readingStatus},
        {"finished_reading_at", &protocol::CoreBook::finishedReadingAt},
        {"started_reading_at", &protocol::CoreBook::startedReadingAt},
        {"added_at", &protocol::CoreBook::addedAt},
        {"hub_cover_upload_failed_at", &protocol::CoreBook::hubCoverUploadFailedAt},
    };
    for (const auto& [key, field] : texts)
        if (has(body, key))
            book.*field = textField(body, key);

    // The presence of "description" decides, not its value: with {"description": null, "summary":
    // "x"} the "x" is never read.
    if (has(body, "description"))
        book.summary = textField(body, "description");
    else if (has(body, "summary"))
        book.summary = textField(body, "summary");

    if (has(body, "publication_year"))
        book.publicationYear = wholeNumber(body, "publication_year");
    if (has(body, "page_count"))
        book.pageCount = wholeNumber(body, "page_count");
    if (has(body, "user_rating"))
        book.userRating = int32Field(body, "user_rating");
    if (has(body, "price")) {
        const auto& price = body.at("price");
        // A price sent as text, such as "12.5", stores none and on update replaces the stored
        // price.
        book.price = price.is_number() ? std::optional<double>(price.get<double>()) : std::nullopt;
    }
    // The default passed here serves a null value; a missing key on create is covered by the
    // presets in forCreate.
    if (has(body, "owned"))
        book.owned = flag(body, "owned", creating ? std::optional<bool>(true) : std::nullopt);
    if (has(body, "private"))
        book.isPrivate =
            flag(body, "private", creating ? std::optional<bool>(false) : std::nullopt);

    if (has(body, "subjects")) {
        const auto subjects = textList(body, "subjects");
        book.subjects.reset();
        // An empty list is stored as "[]" and null as none. The compact dump with unescaped UTF-8
        // suits the fast path of BookJson::append, and the replace handler substitutes invalid
        // UTF-8 where dump would otherwise throw.
        if (subjects)
            book.subjects = ordered_json(*subjects).dump(-1, ' ', false,
                                                         nlohmann::json::error_handler_t::replace);
    }
    if (has(body, "digital_formats"))
        book.digitalFormats = textList(body, "digital_formats");
}

std::optional<std::optional<std::string>> languageOf(const ordered_json& body)
{
    if (!has(body, "language"))
        return std::nullopt;
    // The result of textField is wrapped in a set outer optional, so a none from it means "clear"
    // and not "keep".
    return textField(body, "language");
}

} // namespace

BookBody BookBody::forCreate(const ordered_json& body)
{
    BookBody result;
    // Set before apply(), which leaves both flags untouched when the body lacks their keys.
    result.book.owned = true;
    result.book.isPrivate = false;
    apply(body, result.book, true);
    result.language = languageOf(body);
    return result;
}

BookBody BookBody::forUpdate(const ordered_json& body, const protocol::CoreBook& stored)
{
    BookBody result;
    // Starting from the full stored record is what keeps the values of keys the body leaves out.
    result.book = stored;
    apply(body, result.book, false);
    // The store keeps its own stamps and the shelf position.
    result.book.createdAt.reset();
    result.book.updatedAt.reset();
    result.book.shelfPosition.reset();
    result.language = languageOf(body);
    return result;
}

} // namespace vellumora::core::http
