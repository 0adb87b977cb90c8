#pragma once

#include "hub/http/json.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace vellumora::hub {

// Typed reads of one JSON object's fields. A missing required field, a value of the wrong kind or
// one out of bounds answers 400 naming the field; a missing optional field and JSON null read
// alike.
class FieldReader
{
public:
    explicit FieldReader(const Json& object, std::string prefix = {});

    std::string requiredText(const char* key, std::size_t maxLength, bool allowEmpty = false) const;
    std::optional<std::string> optionalText(const char* key, std::size_t maxLength) const;
    bool requiredBool(const char* key) const;
    std::int64_t requiredInteger(const char* key, std::int64_t min, std::int64_t max) const;
    std::optional<std::int64_t>
    optionalInteger(const char* key, std::int64_t min,
                    std::int64_t max = std::numeric_limits<std::int64_t>::max()) const;

private:
    const Json* find(const char* key) const;
    [[noreturn]] void fail(const char* key, const std::string& what) const;

    const Json& object_;
    std::string prefix_;
};

} // namespace vellumora::hub
