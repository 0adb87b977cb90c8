#pragma once

// How the repositories over ApiService read its replies; not for other callers.

#include "services/api/api_response.h"
#include "services/app_exception.h"

#include <QList>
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

// Each element of the list under `key` of a 200 reply as a model; empty for any other reply. An
// element the model refuses fails the whole list.
template <class Model> QList<Model> modelsUnder(const ApiResponse& reply, const char* key)
{
    QList<Model> out;
    const auto* list = reply.hasStatus(200) ? listUnder(reply, key) : nullptr;
    if (!list)
        return out;
    out.reserve(static_cast<qsizetype>(list->size()));
    for (const auto& element : *list)
        out.append(Model::fromJson(element));
    return out;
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
