#pragma once

#include <nlohmann/json.hpp>

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace vellumora {

// What the server answered. `data` is the decoded JSON body (null for an empty body or a raw-bytes
// request; a body that is not JSON is kept as a JSON string of its text); `bytes` is always the
// body as received.
struct HttpResponse
{
    int statusCode = 0;
    nlohmann::ordered_json data;
    QByteArray bytes;
    QString statusMessage;
    // The path the request was made with (relative or absolute, as the caller gave it).
    QString requestPath;
    // The answer's headers as received.
    QList<std::pair<QByteArray, QByteArray>> headers;

    // Header names compare without regard to case.
    std::optional<QByteArray> header(const QByteArray& name) const
    {
        for (const auto& [key, value] : headers) {
            if (key.compare(name, Qt::CaseInsensitive) == 0)
                return value;
        }
        return std::nullopt;
    }

    bool isSuccess() const { return statusCode >= 200 && statusCode <= 299; }
};

} // namespace vellumora
