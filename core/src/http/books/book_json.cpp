/*
 * Writes a book record as JSON in two forms, a tree and text appended to a string, which have to
 * stay alike: a key added to one belongs at the same place in the other. The subjects are stored
 * as JSON text; the tree form parses them, while the text form first tries to copy them directly
 * and falls back to the same parsing.
 */
#include "core/http/books/book_json.h"

#include "core/base/json_or_null.h"
#include "core/http/json_text_fields.h"
#include "core/transfer/json_text.h"
#include "protocol/wire.h"

namespace vellumora::core::http {

namespace {

// A JSON array text → its elements as texts (a non-text element by its JSON text); anything else
// → null.
nlohmann::ordered_json subjectList(const std::optional<std::string>& subjects)
{
    if (!subjects || subjects->empty())
        return nullptr;
    // With exceptions off, malformed text gives a discarded value, which is not an array and so
    // ends as null.
    const auto parsed = nlohmann::json::parse(*subjects, nullptr, false);
    if (!parsed.is_array())
        return nullptr;
    auto list = nlohmann::ordered_json::array();
    // For example [1,"a"] becomes ["1","a"], so readers get a list of texts only.
    for (const auto& element : parsed)
        list.push_back(element.is_string() ? element.get<std::string>() : element.dump());
    return list;
}

using json_text::appendField;
using transfer::appendJsonString;

// The usual subjects text, an array of plain texts (["a","b > c"]), is copied piece by piece
// without a parser; any other form goes through subjectList.
bool appendPlainSubjects(std::string& out, std::string_view text)
{
    // The size test comes first because front() and back() need a non-empty text. Invalid UTF-8 is
    // turned away since the bytes are copied without a parser to check them.
    if (text.size() < 2 || text.front() != '[' || text.back() != ']' || !wire::isValidUtf8(text))
        return false;
    // Each refusal cuts `out` back to this length, so the caller can write the fallback list
    // without a partial array before it.
    const std::size_t mark = out.size();
    out.push_back('[');
    std::size_t i = 1;
    // Index of the closing bracket. In ["a","b"] it is 8: the loop reads a at 2 and b at 6, then
    // stops at 8. For [] the loop does not run and [] is written.
    const std::size_t end = text.size() - 1;
    bool first = true;
    while (i < end) {
        if (!first) {
            // No whitespace is accepted between elements, so ["a", "b"] goes to the parser.
            if (text[i] != ',') {
                out.resize(mark);
                return false;
            }
            ++i;
        }
        // A trailing comma as in ["a",] brings i to the end and is refused here.
        if (i >= end || text[i] != '"') {
            out.resize(mark);
            return false;
        }
        const std::size_t from = ++i;
        // Stops at a backslash because an escape would need decoding, and at control characters
        // because JSON forbids them raw in a string. What is left between the quotes is the text
        // itself.
        while (i < end && text[i] != '"' && text[i] != '\\' &&
               static_cast<unsigned char>(text[i]) >= 0x20)
            ++i;
        // Also catches a text that is never closed, as in ["a], where i reaches the closing
        // bracket.
        if (i >= end || text[i] != '"') {
            out.resize(mark);
            return false;
        }
        if (!first)
            out.push_back(',');
        appendJsonString(out, text.substr(from, i - from));
        ++i;
        first = false;
    }
    out.push_back(']');
    return true;
}

} // namespace

void BookJson::append(std::string& out, const protocol::CoreBook& book,
                      const store::BookExtras& extras)
{
    out.push_back('{');
    appendField(out, "id", book.id);
    appendField(out, "title", book.title);
    appendField(out, "isbn", book.isbn);
    appendField(out, "summary", book.summary);
    appendField(out, "publisher", book.publisher);
    appendField(out, "publication_year", book.publicationYear);
    out.append("\"reading_status\":");
    // appendJsonString writes the value alone, so the comma is added by hand, as after the
    // subjects below.
    appendJsonString(out, book.readingStatus ? *book.readingStatus : std::string("to_read"));
    out.push_back(',');
    appendField(out, "finished_reading_at", book.finishedReadingAt);
    appendField(out, "started_reading_at", book.startedReadingAt);
    appendField(out, "author", book.author);
    out.append("\"subjects\":");
    // A failed fast path leaves `out` as it was, so the parsed list can follow the key directly.
    // Absent subjects skip the attempt and come out as null.
    if (!book.subjects || !appendPlainSubjects(out, *book.subjects))
        out.append(subjectList(book.subjects)
                       .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    out.push_back(',');
    appendField(out, "cover_url", book.coverUrl);
    appendField(out, "user_rating", book.userRating);
    appendField(out, "owned", book.owned);
    appendField(out, "price", book.price);
    appendField(out, "digital_formats", book.digitalFormats);
    appendField(out, "language", extras.language);
    appendField(out, "available_copies", extras.availableCopies);
    appendField(out, "private", book.isPrivate);
    appendField(out, "page_count", book.pageCount);
    appendField(out, "added_at", book.addedAt);
    appendField(out, "hub_cover_upload_failed_at", book.hubCoverUploadFailedAt);
    appendField(out, "created_at", book.createdAt);
    appendField(out, "updated_at", book.updatedAt);
    // Overwrites the comma left by the last field, so whatever is written last has to end with
    // one.
    out.back() = '}';
}

nlohmann::ordered_json BookJson::fromCore(const protocol::CoreBook& book,
                                          const store::BookExtras& extras)
{
    auto json = fromCore(book);
    // Assigning to a key that ordered_json already holds keeps its position, so both values land
    // in the places fromCore(book) set aside with null.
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
    // Only an absent status is replaced; an empty stored text is passed on, as in append().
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
    // Holds the key's place in the fixed order for the overload that fills in the extras.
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
