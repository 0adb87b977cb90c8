#pragma once

// How the repositories over ApiService read its replies: which statuses they accept, where the
// list or object sits in the body, and the error for anything else.

#include "services/api_response.h"
#include "services/app_exception.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <initializer_list>

namespace vellumora::api_reply {

inline bool hasStatusIn(const ApiResponse& reply, std::initializer_list<int> accepted)
{
    for (const int status : accepted)
        if (reply.hasStatus(status))
            return true;
    return false;
}

// AppException(`what` + " (status: " + the status + ")"), e.g. "Failed to create book".
[[noreturn]] inline void raiseStatus(const char* what, const ApiResponse& reply)
{
    const QString status =
        reply.statusCode ? QString::number(*reply.statusCode) : QStringLiteral("null");
    throw AppException(QString::fromLatin1(what) + QStringLiteral(" (status: ") + status +
                       QStringLiteral(")"));
}

// The array under `key` of an object body, or null when there is none.
inline const nlohmann::ordered_json* listUnder(const nlohmann::ordered_json& body, const char* key)
{
    if (!body.is_object())
        return nullptr;
    const auto it = body.find(key);
    return it != body.end() && it->is_array() ? &*it : nullptr;
}

// The object under `key` of an object body, else the body itself.
inline const nlohmann::ordered_json& objectUnderOrSelf(const nlohmann::ordered_json& body,
                                                       const char* key)
{
    const auto it = body.find(key);
    return it != body.end() && it->is_object() ? *it : body;
}

} // namespace vellumora::api_reply
