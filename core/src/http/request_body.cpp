/*
 * Wraps a request's JSON object and hands out its keys as typed values. parse is the gate that
 * lets only objects in; the readers then go through value, which treats an absent key and null
 * alike, and check the kind before converting. Bad input leaves as an HttpFailure with status 400,
 * which answer passes to replyFailure when the reading happens inside its `work`.
 */
#include "core/http/request_body.h"

#include "core/base/core_error.h"
#include "core/http/failure_reply.h"
#include "core/store/sql/text_limits.h"

#include <cmath>
#include <cstdint>

namespace vellumora::core::http {

RequestBody RequestBody::parse(const httplib::Request& request)
{
    auto json = Json::parse(request.body, nullptr, false);
    if (json.is_discarded())
        throw HttpFailure::badRequest("The body is not valid JSON");
    if (!json.is_object())
        throw HttpFailure::badRequest("The body must be a JSON object");
    return RequestBody(std::move(json));
}

// Returns a pointer into json_, not a copy. It is valid only while this RequestBody lives and the
// key is not changed through the non-const json().
const RequestBody::Json* RequestBody::value(const char* key) const
{
    const auto found = json_.find(key);
    if (found == json_.end() || found->is_null())
        return nullptr;
    return &*found;
}

bool RequestBody::has(const char* key) const
{
    return value(key) != nullptr;
}

// Never returns, so a reader can call it as its last statement or go on to use the value after a
// failed kind check.
void RequestBody::wrongKind(const char* key, const char* what)
{
    throw HttpFailure::badRequest(std::string("\"") + key + "\" must be " + what);
}

std::optional<std::string> RequestBody::text(const char* key) const
{
    const auto* v = value(key);
    if (!v)
        return std::nullopt;
    if (!v->is_string())
        wrongKind(key, "a text");
    const auto& text = v->get_ref<const std::string&>();
    // The limit is looked up by key name and compared with the size in bytes, so a text of exactly
    // `limit` bytes still passes.
    if (const auto limit = store::TextLimits::limitOf(key); text.size() > limit)
        throw HttpFailure::badRequest(std::string("\"") + key + "\" is longer than " +
                                      std::to_string(limit) + " bytes");
    return text;
}

// Only absence is refused: an empty text is present and is returned as it is.
std::string RequestBody::requiredText(const char* key) const
{
    auto v = text(key);
    if (!v)
        throw HttpFailure::badRequest(std::string("\"") + key + "\" is required");
    return std::move(*v);
}

std::optional<std::int64_t> RequestBody::integer(const char* key) const
{
    const auto* v = value(key);
    if (!v)
        return std::nullopt;
    // Above the signed range the parser keeps the number unsigned; read as signed it would wrap
    // (18446744073709551615 would be -1).
    if (v->is_number_unsigned() && v->get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX))
        throw HttpFailure::badRequest(std::string("\"") + key + "\" is out of range");
    // Holds for signed and unsigned values alike; the unsigned ones too large for the result were
    // refused above.
    if (v->is_number_integer())
        return v->get<std::int64_t>();
    if (v->is_number_float()) {
        const double d = v->get<double>();
        // 12.0 passes and gives 12, while 12.5 differs from its truncation and is refused. The
        // bound lies just under 2^53 (9007199254740992), below which a double holds whole numbers
        // exactly, and it keeps the cast within 64 bits.
        if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.0e15)
            return static_cast<std::int64_t>(d);
    }
    wrongKind(key, "a whole number");
}

std::optional<double> RequestBody::number(const char* key) const
{
    const auto* v = value(key);
    if (!v)
        return std::nullopt;
    if (!v->is_number())
        wrongKind(key, "a number");
    return v->get<double>();
}

std::optional<bool> RequestBody::flag(const char* key) const
{
    const auto* v = value(key);
    if (!v)
        return std::nullopt;
    if (!v->is_boolean())
        wrongKind(key, "true or false");
    return v->get<bool>();
}

// Null means the key is absent or null, so callers must test the pointer before using it; a value
// of another kind throws instead.
const RequestBody::Json* RequestBody::object(const char* key) const
{
    const auto* v = value(key);
    if (v && !v->is_object())
        wrongKind(key, "an object");
    return v;
}

const RequestBody::Json* RequestBody::array(const char* key) const
{
    const auto* v = value(key);
    if (v && !v->is_array())
        wrongKind(key, "a list");
    return v;
}

void answer(httplib::Response& response, const std::function<void()>& work)
{
    // Unlike withDatabase, `work` is not handed the database and has to get at it by itself. When
    // this check fails, `work` does not run.
    if (!databaseOrReply503(response))
        return;
    try {
        work();
    } catch (const std::exception& e) {
        replyFailure(response, e);
    }
}

} // namespace vellumora::core::http
