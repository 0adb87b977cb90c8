/*
 * Turns a JSON book map into the core's book record, either from nothing for a new book or laid
 * over a stored one. Small readers each take one JSON value and give the field's type, and they
 * decide whether a wrong kind throws or counts as absent. forCreate() hands them a null for a
 * missing key, so missing and null read alike. overlay() keeps the two apart, because a missing
 * key keeps the stored value while a null goes to the reader.
 */
#include "services/bridge/core_book_from_map.h"

#include "utils/json/json_object_reader.h"
#include "utils/locale/date_format.h"

#include <charconv>
#include <limits>
#include <stdexcept>
#include <string>

namespace vellumora {

using nlohmann::ordered_json;
using protocol::CoreBook;

namespace {

constexpr const char* kBookMapModel = "book map";

// Checks both ends before the cast, which alone would silently change the number: 2147483648 would
// become -2147483648. The key only serves the message.
std::int32_t narrow(std::int64_t value, std::string_view key)
{
    if (value < std::numeric_limits<std::int32_t>::min() ||
        value > std::numeric_limits<std::int32_t>::max())
        throw std::out_of_range("Number out of range for the core: \"" + std::string(key) +
                                "\" = " + std::to_string(value));
    return static_cast<std::int32_t>(value);
}

std::optional<std::int32_t> narrow(const std::optional<std::int64_t>& value, std::string_view key)
{
    return value ? std::optional(narrow(*value, key)) : std::nullopt;
}

// The pointer leads into the map, so it is good only while the map lives unchanged. A key holding
// null gives a pointer to that null; nullptr means the key is missing.
const ordered_json* find(const ordered_json& map, const char* key)
{
    const auto it = map.find(key);
    return it == map.end() ? nullptr : &*it;
}

std::optional<std::string> mapText(const ordered_json& value, const char* key)
{
    if (value.is_null())
        return std::nullopt;
    if (!value.is_string())
        JsonObjectReader::failKind(kBookMapModel, key, "a text", value.type_name());
    return value.get<std::string>();
}

// A decimal integer, nothing around it but blanks.
std::optional<std::int32_t> parseDecimal(std::string_view text)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    // from_chars accepts a minus but not a plus, so the plus is cut by hand: " +12 " gives 12.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    std::int32_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // An end short of the text means something was left over, so "12a" and "1.5" give none. A text
    // beyond 32 bits sets ec and gives none too, whereas the same value as a JSON integer throws
    // in narrow().
    if (ec != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

std::optional<std::int32_t> wholeNumber(const ordered_json& value, const char* key)
{
    if (value.is_null())
        return std::nullopt;
    // An unsigned value above the signed range is held at INT64_MAX, so the cast cannot turn it
    // negative and narrow() still refuses it.
    if (value.is_number_integer())
        return narrow(value.is_number_unsigned()
                          ? static_cast<std::int64_t>(
                                std::min<std::uint64_t>(value.get<std::uint64_t>(), INT64_MAX))
                          : value.get<std::int64_t>(),
                      key);
    // A text is parsed without its JSON quotes, any other kind through its JSON form: 1999.0 is
    // written "1999.0" and gives none, and so does true.
    return parseDecimal(value.is_string() ? value.get<std::string>() : value.dump());
}

// Stricter than wholeNumber(), which it calls only once the kind is known: the text "4" and the
// real 4.0 throw here, where wholeNumber() would parse the first and drop the second.
std::optional<std::int32_t> rating(const ordered_json& value, const char* key)
{
    if (value.is_null())
        return std::nullopt;
    if (!value.is_number_integer())
        JsonObjectReader::failKind(kBookMapModel, key, "an integer", value.type_name());
    return wholeNumber(value, key);
}

// Integers count as well, so 12 gives 12.0, but the text "12" gives none and does not throw.
std::optional<double> real(const ordered_json& value)
{
    return value.is_number() ? std::optional(value.get<double>()) : std::nullopt;
}

// Null is not a Boolean and throws like any other kind. A caller that wants to accept null has to
// test for it first, as forCreate() does for "private".
bool flag(const ordered_json& value, const char* key)
{
    if (!value.is_boolean())
        JsonObjectReader::failKind(kBookMapModel, key, "a Boolean", value.type_name());
    return value.get<bool>();
}

// Takes whatever JSON is there without checking its shape: a list becomes its compact array text,
// and a plain text keeps its quotes.
std::optional<std::string> subjects(const ordered_json& value)
{
    return value.is_null() ? std::nullopt : std::optional(value.dump());
}

// The container and its items are treated differently: a value that is no array gives none, while
// one item that is no text makes the whole read throw.
std::optional<std::vector<std::string>> formats(const ordered_json& value, const char* key)
{
    if (!value.is_array())
        return std::nullopt;
    std::vector<std::string> out;
    out.reserve(value.size());
    for (const auto& item : value) {
        if (!item.is_string())
            JsonObjectReader::failKind(kBookMapModel, key, "a list of texts", item.type_name());
        out.push_back(item.get<std::string>());
    }
    return out;
}

std::optional<std::string> date(const ordered_json& value)
{
    return value.is_string() ? std::optional(value.get<std::string>()) : std::nullopt;
}

std::optional<std::string> utf8(const std::optional<QString>& value)
{
    return value ? std::optional(value->toStdString()) : std::nullopt;
}

std::optional<std::string> dateText(const std::optional<QDateTime>& value)
{
    return value ? std::optional(DateFormat::format(*value).toStdString()) : std::nullopt;
}

// An empty list gives "[]" and only an absent one gives none, so the record keeps the two apart.
std::optional<std::string> subjectsText(const std::optional<QStringList>& list)
{
    if (!list)
        return std::nullopt;
    ordered_json array = ordered_json::array();
    for (const QString& subject : *list)
        array.push_back(subject.toStdString());
    return array.dump();
}

std::optional<std::vector<std::string>> textList(const std::optional<QStringList>& list)
{
    if (!list)
        return std::nullopt;
    std::vector<std::string> out;
    out.reserve(static_cast<std::size_t>(list->size()));
    for (const QString& item : *list)
        out.push_back(item.toStdString());
    return out;
}

// The map's value when it has the key (null included), else `stored`.
template <class T, class Read>
T overlaid(const ordered_json& map, const char* key, T stored, Read read)
{
    // A null value reaches `read` as well, so the reader decides what null means for its field.
    // The caller has built `stored` before this point, so a stored number that narrow() refuses
    // throws even when the map would replace it.
    const ordered_json* value = find(map, key);
    return value ? read(*value, key) : std::move(stored);
}

} // namespace

CoreBook CoreBookFromMap::forCreate(const ordered_json& map)
{
    // A default-constructed JSON value is null, which stands in for each missing key. It lives as
    // long as the lambda that returns references to it.
    const ordered_json none;
    const auto at = [&](const char* key) -> const ordered_json& {
        const ordered_json* value = find(map, key);
        return value ? *value : none;
    };
    CoreBook book{};
    // "Untitled" replaces only a missing or null title; an empty text stays empty.
    book.title = mapText(at("title"), "title").value_or("Untitled");
    book.author = mapText(at("author"), "author");
    book.isbn = mapText(at("isbn"), "isbn");
    book.publisher = mapText(at("publisher"), "publisher");
    // A null description falls back to the summary here: {"description": null, "summary": "x"}
    // gives "x", where overlay() would give none.
    book.summary = at("description").is_null() ? mapText(at("summary"), "summary")
                                               : mapText(at("description"), "description");
    book.publicationYear = wholeNumber(at("publication_year"), "publication_year");
    book.coverUrl = mapText(at("cover_url"), "cover_url");
    book.subjects = subjects(at("subjects"));
    book.readingStatus = mapText(at("reading_status"), "reading_status");
    book.price = real(at("price"));
    // The null test comes first because flag() throws on null, and a missing key reads as null
    // here.
    book.isPrivate = at("private").is_null() ? false : flag(at("private"), "private");
    book.pageCount = wholeNumber(at("page_count"), "page_count");
    book.digitalFormats = formats(at("digital_formats"), "digital_formats");
    // Set without looking at the map, so an "owned" key has no effect on a new book.
    book.owned = false;
    return book;
}

CoreBook CoreBookFromMap::overlay(std::int64_t bookId, const ordered_json& changes,
                                  const Book& stored)
{
    const auto textOf = [](const ordered_json& v, const char* key) { return mapText(v, key); };
    const auto wholeOf = [](const ordered_json& v, const char* key) { return wholeNumber(v, key); };
    const auto dateOf = [](const ordered_json& v, const char*) { return date(v); };

    CoreBook book{};
    // The core's ids have 32 bits, so a larger id throws before any change is read.
    book.id = narrow(bookId, "id");
    book.title = stored.title().toStdString();
    // The null test is also what makes the dereference below valid, since mapText() answers none
    // only for null.
    if (const ordered_json* title = find(changes, "title"); title && !title->is_null())
        book.title = *mapText(*title, "title");
    book.author = overlaid(changes, "author", utf8(stored.author()), textOf);
    book.isbn = overlaid(changes, "isbn", utf8(stored.isbn()), textOf);
    book.publisher = overlaid(changes, "publisher", utf8(stored.publisher()), textOf);
    book.readingStatus = overlaid(changes, "reading_status", utf8(stored.readingStatus()), textOf);
    // The stored rating passes through narrow() and the new one through rating(), so both end in
    // the core's 32 bits.
    book.userRating =
        overlaid(changes, "user_rating", narrow(stored.userRating(), "user_rating"),
                 [](const ordered_json& v, const char* key) { return rating(v, key); });
    // Neither flag can be cleared: a null for "owned" or "private" throws in flag(), and only a
    // missing key keeps the stored value.
    book.owned = overlaid(changes, "owned", stored.owned(),
                          [](const ordered_json& v, const char* key) { return flag(v, key); });
    book.isPrivate = overlaid(changes, "private", stored.isPrivate(),
                              [](const ordered_json& v, const char* key) { return flag(v, key); });
    // "description" wins whenever it is there, null included.
    book.summary = find(changes, "description")
                       ? mapText(*find(changes, "description"), "description")
                       : overlaid(changes, "summary", utf8(stored.summary()), textOf);
    book.publicationYear = overlaid(changes, "publication_year",
                                    narrow(stored.publicationYear(), "publication_year"), wholeOf);
    book.pageCount =
        overlaid(changes, "page_count", narrow(stored.pageCount(), "page_count"), wholeOf);
    book.coverUrl = overlaid(changes, "cover_url", utf8(stored.storedCoverUrl()), textOf);
    // For these dates a value that is no text, such as a number, clears the stored date just as
    // null does.
    book.finishedReadingAt =
        overlaid(changes, "finished_reading_at", dateText(stored.finishedReadingAt()), dateOf);
    book.startedReadingAt =
        overlaid(changes, "started_reading_at", dateText(stored.startedReadingAt()), dateOf);
    book.addedAt = overlaid(changes, "added_at", dateText(stored.addedAt()), dateOf);
    book.hubCoverUploadFailedAt = overlaid(changes, "hub_cover_upload_failed_at",
                                           dateText(stored.hubCoverUploadFailedAt()), dateOf);
    // Both sides end as JSON text: the stored list is written out as an array again, and a new
    // value is dumped in the shape it came in.
    book.subjects = overlaid(changes, "subjects", subjectsText(stored.subjects()),
                             [](const ordered_json& v, const char*) { return subjects(v); });
    // A price that is no number clears the stored one: with 9.5 stored, {"price": "12"} leaves
    // none.
    book.price = overlaid(changes, "price", stored.price(),
                          [](const ordered_json& v, const char*) { return real(v); });
    // Anything but an array clears the stored formats; an empty array replaces them with an empty
    // list.
    book.digitalFormats =
        overlaid(changes, "digital_formats", textList(stored.digitalFormats()),
                 [](const ordered_json& v, const char* key) { return formats(v, key); });
    return book;
}

} // namespace vellumora
