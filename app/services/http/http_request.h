#pragma once

#include <nlohmann/json.hpp>

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <chrono>
#include <functional>
#include <optional>
#include <utility>
#include <variant>

namespace vellumora {

// One part of a multipart form body: a plain field, or a file when `fileName` is set.
struct HttpFormPart
{
    QString name;
    QByteArray value;
    QString fileName;
    QByteArray contentType;
};

// A multipart/form-data body. The parts are kept in memory so that a failed request can be sent
// again as it was.
struct HttpMultipartBody
{
    QList<HttpFormPart> parts;

    HttpMultipartBody& addField(QString name, QString value)
    {
        parts.append({std::move(name), value.toUtf8(), {}, {}});
        return *this;
    }

    HttpMultipartBody& addFile(QString name, QString fileName, QByteArray content,
                               QByteArray contentType = "application/octet-stream")
    {
        parts.append(
            {std::move(name), std::move(content), std::move(fileName), std::move(contentType)});
        return *this;
    }
};

// A JSON document that is already encoded (a large document the caller checked), sent as it is
// with the type application/json instead of being parsed and written again.
struct HttpEncodedJson
{
    QByteArray text;
};

// No body, a JSON document (sent as application/json), a multipart form, or encoded JSON.
using HttpBody =
    std::variant<std::monostate, nlohmann::ordered_json, HttpMultipartBody, HttpEncodedJson>;

// How the response body is handed back: decoded as JSON, or as the raw bytes only.
enum class HttpResponseType { Json, Bytes };

// Everything needed to send (and send again) one request. `path` is relative to the client's base
// URL unless it starts with "http://" or "https://". Time-outs left unset fall back to the
// client's.
struct HttpRequest
{
    QByteArray method = "GET";
    QString path;
    QList<std::pair<QString, QString>> queryParameters;
    QList<std::pair<QByteArray, QByteArray>> headers;
    HttpBody body;
    HttpResponseType responseType = HttpResponseType::Json;
    std::optional<std::chrono::milliseconds> connectTimeout;
    std::optional<std::chrono::milliseconds> receiveTimeout;
    // A limit on the whole exchange, answer body included, however lively the peer is. Unset: none.
    std::optional<std::chrono::milliseconds> totalTimeout;
    // Which statuses are answers; others raise BadResponse. Unset: 200 to 299.
    std::function<bool(int status)> acceptStatus;
    // The largest answer body read; a longer one is cut off and raises an error. Unset: no limit.
    std::optional<qint64> maxResponseBytes;
    // How many redirects are followed (never from https to http). Unset: the network default.
    std::optional<int> maxRedirects;
    // Per-request notes for hooks (for example how often a request was re-issued); never sent.
    QVariantMap extra;

    static HttpRequest make(QByteArray method, QString path, HttpBody body = {})
    {
        HttpRequest request;
        request.method = std::move(method);
        request.path = std::move(path);
        request.body = std::move(body);
        return request;
    }

    // Header names compare without regard to case.
    std::optional<QByteArray> header(const QByteArray& name) const
    {
        for (const auto& [key, value] : headers) {
            if (key.compare(name, Qt::CaseInsensitive) == 0)
                return value;
        }
        return std::nullopt;
    }

    void setHeader(const QByteArray& name, QByteArray value)
    {
        removeHeader(name);
        headers.append({name, std::move(value)});
    }

    void removeHeader(const QByteArray& name)
    {
        headers.removeIf(
            [&](const auto& h) { return h.first.compare(name, Qt::CaseInsensitive) == 0; });
    }
};

} // namespace vellumora
