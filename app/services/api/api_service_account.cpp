// The server account: current user, login (with the two-factor step), two-factor set-up and the
// account itself. Bridge mode has no server account; it answers without a request.

#include "services/api/api_service.h"

#include "services/api/api_service_support.h"

namespace vellumora {

using namespace api_support;
using nlohmann::ordered_json;

namespace {

const QString kNeedsServer = QStringLiteral(
    "Two-factor authentication requires a server connection. Please configure a backend server.");
const QString kNoServerLogin = QStringLiteral(
    "Sign-in with a server account requires a server connection. Please configure a backend "
    "server.");

} // namespace

QCoro::Task<ApiResponse> ApiService::getMe()
{
    const QString path = QStringLiteral("/api/auth/me");
    if (!useFfi_)
        co_return co_await sendMain(HttpRequest::make("GET", path));
    co_return ApiResponse::withData(200, path, {{"username", "offline_user"}, {"role", "admin"}});
}

QCoro::Task<ApiResponse> ApiService::login(QString username, QString password)
{
    const QString path = QStringLiteral("/api/auth/login");
    if (useFfi_) {
        // No server checks the credentials here, so no session can be granted: a made-up token
        // would let anyone past the login screen.
        co_return ApiResponse::withError(401, path, kNoServerLogin);
    }
    // Built before the await: GCC 12 miscompiles braced JSON temporaries inside co_await.
    HttpRequest request = HttpRequest::make(
        "POST", path, ordered_json{{"username", utf8(username)}, {"password", utf8(password)}});
    co_return co_await sendMain(std::move(request));
}

QCoro::Task<ApiResponse> ApiService::loginMfa(QString username, QString password, QString code)
{
    // Sent through the main client in both modes: in bridge mode its "ffi" base URL fails at once.
    HttpRequest request = HttpRequest::make("POST", QStringLiteral("/api/auth/login-mfa"),
                                            ordered_json{{"username", utf8(username)},
                                                         {"password", utf8(password)},
                                                         {"code", utf8(code)}});
    co_return co_await sendMain(std::move(request));
}

QCoro::Task<ApiResponse> ApiService::setup2Fa()
{
    HttpRequest request = HttpRequest::make("POST", QStringLiteral("/api/auth/2fa/setup"));
    if (useFfi_)
        throw ApiRequestError(ApiRequestError::Kind::Unknown, request, main_.resolveUrl(request),
                              kNeedsServer);
    co_return co_await sendMain(std::move(request));
}

QCoro::Task<ApiResponse> ApiService::verify2Fa(QString secret, QString code)
{
    HttpRequest request =
        HttpRequest::make("POST", QStringLiteral("/api/auth/2fa/verify"),
                          ordered_json{{"secret", utf8(secret)}, {"code", utf8(code)}});
    if (useFfi_) {
        request.body = {}; // the secret stays out of the error
        throw ApiRequestError(ApiRequestError::Kind::Unknown, request, main_.resolveUrl(request),
                              kNeedsServer);
    }
    co_return co_await sendMain(std::move(request));
}

QCoro::Task<ApiResponse> ApiService::setServerAccount(QString username, QString password,
                                                      std::optional<QString> currentPassword)
{
    const QString path = QStringLiteral("/api/auth/account");
    if (useFfi_)
        throw ApiRequestError(ApiRequestError::Kind::Unknown, HttpRequest::make("POST", path),
                              main_.resolveUrl(HttpRequest::make("POST", path)), kNoServerLogin);
    ordered_json body{{"username", utf8(username)}, {"password", utf8(password)}};
    if (currentPassword)
        body["current_password"] = utf8(*currentPassword);
    HttpRequest request = HttpRequest::make("POST", path, std::move(body));
    co_return co_await sendMain(std::move(request));
}

QCoro::Task<ApiResponse> ApiService::removeServerAccount(QString password)
{
    const QString path = QStringLiteral("/api/auth/account");
    if (useFfi_)
        throw ApiRequestError(ApiRequestError::Kind::Unknown, HttpRequest::make("DELETE", path),
                              main_.resolveUrl(HttpRequest::make("DELETE", path)), kNoServerLogin);
    HttpRequest request =
        HttpRequest::make("DELETE", path, ordered_json{{"password", utf8(password)}});
    co_return co_await sendMain(std::move(request));
}

} // namespace vellumora
