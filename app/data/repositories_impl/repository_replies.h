#pragma once

// How the repositories over ApiService read its replies; not for other callers.

#include "services/api_response.h"
#include "services/app_exception.h"

#include <QString>

#include <nlohmann/json.hpp>


namespace vellumora::repository_replies {

template <class... Status> bool statusIn(const ApiResponse& reply, Status... accepted)
{
    return (reply.hasStatus(accepted) || ...);
}

// The value under `key` when the body is an object and that value has the kind `is` checks;
// otherwise nullptr.
inline const nlohmann::ordered_json* member(const ApiResponse& reply, const char* key,
                                            bool (nlohmann::ordered_json::*is)() const noexcept)
{
    if (!reply.data.is_object())
        return nullptr;
    const auto it = reply.data.find(key);
    return it != reply.data.end() && ((*it).*is)() ? &*it : nullptr;
}

inline const nlohmann::ordered_json* listUnder(const ApiResponse& reply, const char* key)
{
    return member(reply, key, &nlohmann::ordered_json::is_array);
}

inline const nlohmann::ordered_json* objectUnder(const ApiResponse& reply, const char* key)
{
    return member(reply, key, &nlohmann::ordered_json::is_object);
}

// "Failed to <what> (status: <status>)".
[[noreturn]] inline void fail(const char* what, const ApiResponse& reply)
{
    const QString status =
        reply.statusCode ? QString::number(*reply.statusCode) : QStringLiteral("null");
    throw AppException(
        QStringLiteral("Failed to %1 (status: %2)").arg(QLatin1String(what), status));
}

} // namespace vellumora::repository_replies
