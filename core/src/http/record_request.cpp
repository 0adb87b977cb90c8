/*
 * Reads typed values out of an HTTP request for the route handlers and turns failures into
 * replies. objectBody parses the body, the field readers pick single keys from that object, and
 * pathId reads an id from the matched path. They keep no state and report bad input by throwing,
 * so the throw becomes a reply here only when they run inside the work given to withDatabase.
 */
#include "core/http/record_request.h"

#include "core/http/failure_reply.h"
#include "core/store/sql/record_errors.h"
#include "core/store/sql/text_limits.h"

#include <charconv>
#include <limits>

namespace vellumora::core::http {

using nlohmann::ordered_json;

// The reference passed to `work` is tied to the local `db`, so `work` should not keep it after
// returning. Only exceptions derived from std::exception become a reply; others pass through to
// the caller.
void withDatabase(httplib::Response& response, const std::function<void(store::Database&)>& work)
{
    const auto db = databaseOrReply503(response);
    if (!db)
        return;
    try {
        work(*db);
    } catch (const std::exception& e) {
        replyFailure(response, e);
    }
}

ordered_json objectBody(const httplib::Request& request)
{
    // The `false` switches parser exceptions off: malformed text, an empty body included, comes
    // back as a discarded value, which has to be tested before the kind.
    auto body = ordered_json::parse(request.body, nullptr, false);
    if (body.is_discarded())
        throw BadRequest("The body is not valid JSON");
    if (!body.is_object())
        throw BadRequest("The body must be a JSON object");
    return body;
}

std::int32_t pathId(const httplib::Request& request, std::size_t index, const std::string& what)
{
    const std::string text = request.matches[static_cast<int>(index)].str();
    std::int32_t id = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), id);
    // Both tests are needed: "12abc" parses as 12 but stops before the end of the text, while
    // "2147483648" is read to its end but reports an out-of-range error.
    if (ec != std::errc() || end != text.data() + text.size())
        throw store::MissingRecord(what + " " + text + " not found");
    return id;
}

namespace {

// The pointer leads into `object`, so it holds only while that object lives unchanged.
const ordered_json* present(const ordered_json& object, const char* key)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return nullptr;
    return &*it;
}

BadRequest wrongKind(const char* key, const char* kind)
{
    return BadRequest(std::string(key) + " must be " + kind);
}

} // namespace

std::optional<std::string> textField(const ordered_json& object, const char* key)
{
    const auto* value = present(object, key);
    if (!value)
        return std::nullopt;
    if (!value->is_string())
        throw wrongKind(key, "a text");
    const auto& text = value->get_ref<const std::string&>();
    // The size counts bytes, not characters: an "é" in UTF-8 takes two of them.
    if (text.size() > store::TextLimits::limitOf(key))
        throw BadRequest(std::string(key) + " is longer than " +
                         std::to_string(store::TextLimits::limitOf(key)) + " bytes");
    return text;
}

std::optional<std::int32_t> int32Field(const ordered_json& object, const char* key)
{
    const auto* value = present(object, key);
    if (!value)
        return std::nullopt;
    // The parser stores 12.0 as a floating-point value, so it is refused here although it has no
    // fraction.
    if (!value->is_number_integer())
        throw wrongKind(key, "a whole number");
    const auto wide = value->get<std::int64_t>();
    // Large unsigned values are refused before `wide` is trusted: 18446744073709551615 read as
    // signed is -1 and would pass the range test below. That test then catches values such as
    // -3000000000.
    if (value->is_number_unsigned() &&
        value->get<std::uint64_t>() >
            static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
        throw BadRequest(std::string(key) + " is out of range");
    if (wide < std::numeric_limits<std::int32_t>::min() ||
        wide > std::numeric_limits<std::int32_t>::max())
        throw BadRequest(std::string(key) + " is out of range");
    return static_cast<std::int32_t>(wide);
}

std::optional<double> numberField(const ordered_json& object, const char* key)
{
    const auto* value = present(object, key);
    if (!value)
        return std::nullopt;
    // Integers count as numbers too, so 3 is accepted and returned as 3.0.
    if (!value->is_number())
        throw wrongKind(key, "a number");
    return value->get<double>();
}

std::optional<bool> boolField(const ordered_json& object, const char* key)
{
    const auto* value = present(object, key);
    if (!value)
        return std::nullopt;
    if (!value->is_boolean())
        throw wrongKind(key, "true or false");
    return value->get<bool>();
}

std::string requiredText(const ordered_json& object, const char* key)
{
    if (auto value = textField(object, key))
        return *value;
    throw BadRequest(std::string(key) + " is required");
}

std::int32_t requiredInt32(const ordered_json& object, const char* key)
{
    // The test is on the optional, not on its value, so a given 0 counts as present.
    if (auto value = int32Field(object, key))
        return *value;
    throw BadRequest(std::string(key) + " is required");
}

} // namespace vellumora::core::http
