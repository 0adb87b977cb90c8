#include "core/base/bounded_answer.h"

#include <cstdlib>

namespace vellumora::core {

namespace {

BoundedAnswer send(httplib::Client& client, httplib::Request request, std::size_t maxBytes)
{
    std::string body;
    bool tooLarge = false;
    request.response_handler = [&](const httplib::Response& response) {
        // One allocation for an answer that says its size up front and fits.
        const auto length =
            std::strtoull(response.get_header_value("Content-Length").c_str(), nullptr, 10);
        if (length > maxBytes) {
            tooLarge = true;
            return false;
        }
        body.reserve(length);
        return true;
    };
    request.content_receiver = [&](const char* data, std::size_t length, std::uint64_t,
                                   std::uint64_t) {
        if (body.size() + length > maxBytes) {
            tooLarge = true;
            return false;
        }
        body.append(data, length);
        return true;
    };
    auto result = client.send(request);
    return {std::move(result), std::move(body), tooLarge};
}

} // namespace

BoundedAnswer boundedGet(httplib::Client& client, const std::string& path,
                         const httplib::Headers& headers, std::size_t maxBytes)
{
    httplib::Request request;
    request.method = "GET";
    request.path = path;
    request.headers = headers;
    return send(client, std::move(request), maxBytes);
}

BoundedAnswer boundedPost(httplib::Client& client, const std::string& path,
                          const httplib::Headers& headers, const std::string& body,
                          const std::string& contentType, std::size_t maxBytes)
{
    httplib::Request request;
    request.method = "POST";
    request.path = path;
    request.headers = headers;
    request.headers.emplace("Content-Type", contentType);
    request.body = body;
    return send(client, std::move(request), maxBytes);
}

} // namespace vellumora::core
