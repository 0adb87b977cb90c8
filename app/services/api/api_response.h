#pragma once

#include "services/http/http_response.h"

#include <nlohmann/json.hpp>

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

namespace vellumora {

class PeerBookList;

// What most ApiService methods answer, in both modes: the status code, the data, a status message
// and the path the request was (or, in bridge mode, would have been) made for. In HTTP mode it is
// the server's answer as received; in bridge mode ApiService builds it itself, so callers test
// the status and read the data the same way whichever mode did the work.
struct ApiResponse
{
    // Absent only when the HTTP layer gave none.
    std::optional<int> statusCode;
    // The decoded JSON body (a map, a list, a text or a number); null when the answer carries a
    // status message instead, or when the body was asked for as raw bytes.
    nlohmann::ordered_json data;
    // The body as received, only when the request asked for raw bytes.
    std::optional<QByteArray> bytes;
    std::optional<QString> statusMessage;
    QString requestPath;
    // The answer's headers (HTTP answers only).
    QList<std::pair<QByteArray, QByteArray>> headers;
    // A peer catalogue's books, shared with the catalogue cache instead of copied into `data`,
    // which then holds the body's other keys (or null for a bare list).
    std::shared_ptr<const PeerBookList> peerBooks;
    // The same books as they were received, when the cache keeps `peerBooks` packed and this
    // answer just brought them: one pass over them costs no inflating. Dropped once read.
    std::shared_ptr<const PeerBookList> receivedBooks;

    bool hasStatus(int status) const { return statusCode && *statusCode == status; }
    bool isSuccess() const { return statusCode && *statusCode >= 200 && *statusCode <= 299; }

    // The HTTP layer's answer; `rawBytes` keeps the body as bytes instead of decoded data.
    static ApiResponse fromHttp(const HttpResponse& response, bool rawBytes = false)
    {
        ApiResponse out;
        out.statusCode = response.statusCode;
        if (rawBytes)
            out.bytes = response.bytes;
        else
            out.data = response.data;
        if (!response.statusMessage.isEmpty())
            out.statusMessage = response.statusMessage;
        out.requestPath = response.requestPath;
        out.headers = response.headers;
        return out;
    }

    // A synthetic answer with data (success, or a failure whose data holds "error").
    static ApiResponse withData(int status, QString path, nlohmann::ordered_json data)
    {
        ApiResponse out;
        out.statusCode = status;
        out.data = std::move(data);
        out.requestPath = std::move(path);
        return out;
    }

    // A synthetic failure {"error": text}.
    static ApiResponse withError(int status, QString path, const QString& error)
    {
        return withData(status, std::move(path), {{"error", error.toStdString()}});
    }

    // A synthetic failure that carries its text as the status message and no data.
    static ApiResponse withMessage(int status, QString path, QString message)
    {
        ApiResponse out;
        out.statusCode = status;
        out.statusMessage = std::move(message);
        out.requestPath = std::move(path);
        return out;
    }
};

} // namespace vellumora
