#include "hub/directory/catalog_json.h"

#include "hub/http/http_error.h"
#include "hub/http/json_text.h"

#include <simdjson.h>

namespace vellumora::hub {

namespace {

constexpr std::size_t kMaxCatalogEntries = 200'000;

[[noreturn]] void invalidEntry(std::size_t index, const char* key, const std::string& what)
{
    throw HttpError::badRequest("field 'entries[" + std::to_string(index) + "]" +
                                    (key ? std::string(".") + key : std::string()) + "' " + what,
                                "invalid_field");
}

// A text field of an entry: absent and null read alike; anything but a string is refused.
std::optional<std::string> textField(simdjson::dom::object& entry, std::size_t index,
                                     const char* key, std::size_t maxLength)
{
    simdjson::dom::element value;
    if (entry[key].get(value) || value.is_null())
        return std::nullopt;
    std::string_view text;
    if (value.get_string().get(text))
        invalidEntry(index, key, "must be a string");
    if (text.size() > maxLength)
        invalidEntry(index, key, "is longer than " + std::to_string(maxLength) + " bytes");
    return std::string(text);
}

} // namespace

std::vector<CatalogEntry> readCatalogPublication(const std::string& body)
{
    simdjson::dom::parser parser;
    simdjson::dom::element document;
    if (parser.parse(body).get(document))
        throw HttpError::badRequest("malformed JSON body", "invalid_json");
    simdjson::dom::object root;
    if (document.get_object().get(root))
        throw HttpError::badRequest("JSON body must be an object", "invalid_json");
    simdjson::dom::array list;
    if (root["entries"].get_array().get(list))
        throw HttpError::badRequest("field 'entries' must be an array", "invalid_field");
    if (list.size() > kMaxCatalogEntries)
        throw HttpError::badRequest("a catalogue holds at most " +
                                        std::to_string(kMaxCatalogEntries) + " entries",
                                    "invalid_field");

    std::vector<CatalogEntry> entries;
    entries.reserve(list.size());
    std::size_t index = 0;
    for (simdjson::dom::element item : list) {
        simdjson::dom::object object;
        if (item.get_object().get(object))
            invalidEntry(index, nullptr, "must be an object");
        CatalogEntry entry;
        auto isbn = textField(object, index, "isbn", 64);
        if (!isbn)
            invalidEntry(index, "isbn", "is required");
        entry.isbn = std::move(*isbn);
        entry.title = textField(object, index, "title", 1000).value_or(std::string());
        entry.author = textField(object, index, "author", 1000);
        entry.coverUrl = textField(object, index, "cover_url", 2000);
        entry.addedAt = textField(object, index, "added_at", 64);
        entries.push_back(std::move(entry));
        ++index;
    }
    return entries;
}

std::string catalogDocumentHead(const std::string& nodeId)
{
    std::string out = "{\"node_id\":";
    appendJsonString(out, nodeId);
    out += ",\"entries\":[";
    return out;
}

void appendCatalogEntry(std::string& out, const CatalogEntry& entry, bool first)
{
    out += first ? "{\"isbn\":" : ",{\"isbn\":";
    appendJsonString(out, entry.isbn);
    out += ",\"title\":";
    appendJsonString(out, entry.title);
    out += ",\"author\":";
    appendJsonOptional(out, entry.author);
    out += ",\"cover_url\":";
    appendJsonOptional(out, entry.coverUrl);
    out += ",\"added_at\":";
    appendJsonOptional(out, entry.addedAt);
    out += '}';
}

} // namespace vellumora::hub
