#pragma once

#include <stdexcept>
#include <string>

namespace vellumora::hub {

// A refusal raised anywhere below a route. The route wrapper answers it with its status and the
// body {"error": message, "code": code}; nothing the request asked for has been changed by then.
class HttpError : public std::runtime_error
{
public:
    HttpError(int status, std::string code, const std::string& message)
        : std::runtime_error(message), status_(status), code_(std::move(code))
    {
    }

    int status() const { return status_; }
    const std::string& code() const { return code_; }

    static HttpError badRequest(const std::string& message, std::string code = "invalid_request")
    {
        return {400, std::move(code), message};
    }
    static HttpError unauthorized(const std::string& message)
    {
        return {401, "unauthorized", message};
    }
    static HttpError forbidden(std::string code, const std::string& message)
    {
        return {403, std::move(code), message};
    }
    static HttpError notFound(std::string code, const std::string& message)
    {
        return {404, std::move(code), message};
    }
    static HttpError conflict(std::string code, const std::string& message)
    {
        return {409, std::move(code), message};
    }

private:
    int status_;
    std::string code_;
};

} // namespace vellumora::hub
