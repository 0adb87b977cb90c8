#pragma once

#include "core/hub/hub_client.h"
#include "protocol/records/hub_records.h"

#include <vector>

namespace vellumora::core::hub {

// The hub's JSON forms (snake_case keys) of the bridge records. Readers accept a missing key and
// null alike for optional fields; a required field that is missing or of the wrong kind is an
// error naming it.
class HubJson
{
public:
    // The registration record the hub stores: all 19 fields, absent ones as null.
    static Json registration(const protocol::CoreRegisterParams& params);

    static protocol::CoreDirectoryConfig config(const Json& json);
    static protocol::CoreHubProfile profile(const Json& json);
    static protocol::CoreCatalogEntry catalogEntry(const Json& json);
    static protocol::CoreHubFollow follow(const Json& json);
    static protocol::CoreHubBorrowRequest borrowRequest(const Json& json);

    // The list under `key` of an answer, each element read with `read`.
    template <class T>
    static std::vector<T> list(const Json& answer, const char* key, T (*read)(const Json&))
    {
        const Json& items = arrayField(answer, key);
        std::vector<T> out;
        out.reserve(items.size());
        for (const auto& item : items)
            out.push_back(read(item));
        return out;
    }

    // Field readers for other answers of the hub.
    static const Json& field(const Json& json, const char* key);
    static const Json& arrayField(const Json& json, const char* key);
    static std::string text(const Json& json, const char* key);
    static std::int64_t integer(const Json& json, const char* key);
};

} // namespace vellumora::core::hub
