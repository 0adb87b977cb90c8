/*
 * Turns a book record into a JSON object whose keys keep the order in which they are assigned. The
 * short form writes the full set of keys, with language and available_copies as null; the form
 * with extras starts from it and fills in those two. Absent values become null instead of missing
 * keys, except that an absent reading status becomes "to_read".
 */
#include "http/book_json.h"

namespace vellumora::core::http {

namespace {

template <class T> nlohmann::ordered_json orNull(const std::optional<T>& value)
{
    // Both branches are spelled out as ordered_json because the conditional operator needs one
    // common type.
    return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
}

// A JSON array text → its elements as texts (a non-text element by its JSON text); anything else
// → null.
nlohmann::ordered_json subjectList(const std::optional<std::string>& subjects)
{
    if (!subjects || subjects->empty())
        return nullptr;
    // With exceptions switched off, broken text parses to a discarded value, which is no array and
    // so gives null.
    const auto parsed = nlohmann::json::parse(*subjects, nullptr, false);
    if (!parsed.is_array())
        return nullptr;
    auto list = nlohmann::ordered_json::array();
    // The text ["Art", 7] gives the elements "Art" and "7"; an empty array stays an empty array
    // and does not become null.
    for (const auto& element : parsed)
        list.push_back(element.is_string() ? element.get<std::string>() : element.dump());
    return list;
}

} // namespace

nlohmann::ordered_json BookJson::fromCore(const protocol::CoreBook& book,
                                          const store::BookExtras& extras)
{
    auto json = fromCore(book);
    // Assigning to an existing key keeps its place, so both forms list their keys in the same
    // order.
    json["language"] = orNull(extras.language);
    json["available_copies"] = extras.availableCopies;
    return json;
}

nlohmann::ordered_json BookJson::fromCore(const protocol::CoreBook& book)
{
    nlohmann::ordered_json json;
    json["id"] = orNull(book.id);
    json["title"] = book.title;
    json["isbn"] = orNull(book.isbn);
    json["summary"] = orNull(book.summary);
    json["publisher"] = orNull(book.publisher);
    json["publication_year"] = orNull(book.publicationYear);
    json["reading_status"] = book.readingStatus.value_or("to_read");
    json["finished_reading_at"] = orNull(book.finishedReadingAt);
    json["started_reading_at"] = orNull(book.startedReadingAt);
    json["author"] = orNull(book.author);
    json["subjects"] = subjectList(book.subjects);
    json["cover_url"] = orNull(book.coverUrl);
    json["user_rating"] = orNull(book.userRating);
    json["owned"] = book.owned;
    json["price"] = orNull(book.price);
    json["digital_formats"] = orNull(book.digitalFormats);
    json["language"] = nullptr;
    json["available_copies"] = nullptr;
    json["private"] = book.isPrivate;
    json["page_count"] = orNull(book.pageCount);
    json["added_at"] = orNull(book.addedAt);
    json["hub_cover_upload_failed_at"] = orNull(book.hubCoverUploadFailedAt);
    json["created_at"] = orNull(book.createdAt);
    json["updated_at"] = orNull(book.updatedAt);
    return json;
}

} // namespace vellumora::core::http
