#pragma once

// What the record routes (contacts, loans, collections) share: one place that opens the database
// and turns the store's failures into statuses, and typed readers for JSON bodies that answer 400
// naming the key at fault.

#include "core/base/core_error.h"
#include "core/base/httplib_config.h"
#include "core/store/database.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace vellumora::core::http {

// A request the route cannot use as it stands; answered 400.
class BadRequest : public CoreError
{
public:
    using CoreError::CoreError;
};

// Runs `work` with the core's database. Answers 503 before the core has its database and a failure
// by the local API's one mapping (http/failure_reply.h). Whatever `work` wrote to the response
// stands only when it returns normally.
void withDatabase(httplib::Response& response, const std::function<void(store::Database&)>& work);

// The body as a JSON object; BadRequest for anything else.
nlohmann::ordered_json objectBody(const httplib::Request& request);

// The integer captured by the route pattern at `index`, as a 32-bit id; an id beyond that range
// names nothing, so MissingRecord with "<what> <text> not found".
std::int32_t pathId(const httplib::Request& request, std::size_t index, const std::string& what);

// Readers of one key of a JSON object: absent or null give none, a value of another kind throws
// BadRequest naming the key.
std::optional<std::string> textField(const nlohmann::ordered_json& object, const char* key);
std::optional<std::int32_t> int32Field(const nlohmann::ordered_json& object, const char* key);
std::optional<double> numberField(const nlohmann::ordered_json& object, const char* key);
std::optional<bool> boolField(const nlohmann::ordered_json& object, const char* key);

// The same for keys that must be there: BadRequest "<key> is required" when absent or null.
std::string requiredText(const nlohmann::ordered_json& object, const char* key);
std::int32_t requiredInt32(const nlohmann::ordered_json& object, const char* key);

} // namespace vellumora::core::http
