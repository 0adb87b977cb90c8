// Log-in on the local API. The local API is served to this machine alone and has no accounts of
// its own; the server does not check the bearer token the application sends. What it offers is
// the optional local account (account::LocalAccount):
//   GET  /api/auth/me            {"username", "role", "user_id", "library_id", "has_password",
//                                "mfa_enabled"}
//   POST /api/auth/login         {"username", "password"} → 200 {"token"}; 403 {"error":
//                                "mfa_required"} when two-factor authentication is on; 401
//                                without an account or for a wrong name or password
//   POST /api/auth/login-mfa     {"username", "password", "code"} → 200 {"token"}; 401 otherwise
//   POST /api/auth/2fa/setup     → {"secret", "otpauth_url"}; 400 without an account
//   POST /api/auth/2fa/verify    {"secret", "code"} → turns two-factor authentication on
//   POST /api/auth/account       {"username", "password", "current_password"} → makes the account
//                                when there is none; else changes its name and password once
//                                "current_password" passed (two-factor stays on), 401 otherwise
//   DELETE /api/auth/account     {"password"} → removes the account and its two-factor
//                                authentication once the password passed; 401 otherwise
// A token is 32 random bytes, new for every log-in; nothing is granted by holding it.

#include "core/account/local_account.h"
#include "core/base/json_reply.h"
#include "core/core_context.h"
#include "core/crypto/sodium_support.h"
#include "core/http/request_body.h"
#include "core/http/route_table.h"
#include "core/store/library/library_repository.h"

#include <sodium.h>

#include <chrono>

using namespace vellumora::core;
using Json = nlohmann::ordered_json;
using account::kOwnerUserId;
using account::LocalAccount;
using http::HttpFailure;

namespace {

constexpr const char* kIssuer = "Vellumora";
constexpr const char* kNoAccount = "No local account is set up on this installation";

std::int64_t nowSeconds()
{
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

std::string newToken()
{
    crypto::ensureSodium();
    std::uint8_t bytes[32];
    randombytes_buf(bytes, sizeof bytes);
    std::string token(
        sodium_base64_ENCODED_LEN(sizeof bytes, sodium_base64_VARIANT_URLSAFE_NO_PADDING), '\0');
    sodium_bin2base64(token.data(), token.size(), bytes, sizeof bytes,
                      sodium_base64_VARIANT_URLSAFE_NO_PADDING);
    token.resize(token.size() - 1);
    sodium_memzero(bytes, sizeof bytes);
    return token;
}

// The text under `key`, moved out of the body and wiped there; HttpFailure 400 when missing.
hub::SecretText takeSecret(http::RequestBody& body, const char* key)
{
    const auto text = body.text(key);
    if (!text)
        throw HttpFailure::badRequest(std::string("\"") + key + "\" is required");
    auto& stored = body.json()[key].get_ref<std::string&>();
    hub::SecretText secret(stored);
    sodium_memzero(stored.data(), stored.size());
    auto copy = *text;
    sodium_memzero(copy.data(), copy.size());
    return secret;
}

struct Credentials
{
    std::string username;
    hub::SecretText password;
};

Credentials credentials(http::RequestBody& body)
{
    Credentials c;
    c.username = body.requiredText("username");
    c.password = takeSecret(body, "password");
    return c;
}

// The password must pass before anything else is told: without an account or with a wrong
// password the answer is the same 401.
void requirePassword(LocalAccount& account, const Credentials& c)
{
    const auto check = account.checkPassword(c.username, c.password);
    if (check == LocalAccount::Check::NoAccount)
        throw HttpFailure(401, kNoAccount);
    if (check == LocalAccount::Check::Refused)
        throw HttpFailure(401, "Invalid user name or password");
}

void replyToken(httplib::Response& response, const std::string& username)
{
    http::replyJson(response, 200,
                    Json{{"token", newToken()}, {"username", username}, {"user_id", kOwnerUserId}});
}

void me(const httplib::Request&, httplib::Response& response)
{
    http::answer(response, [&] {
        auto db = CoreContext::instance().database();
        const LocalAccount account(*db);
        const auto username = account.username();
        const auto library = store::LibraryRepository(*db).current();
        // An account always has its password; two-factor only once a code confirmed it.
        http::replyJson(response, 200,
                        Json{{"username", username.value_or("offline_user")},
                             {"role", "admin"},
                             {"user_id", kOwnerUserId},
                             {"library_id", library ? Json(library->id) : Json(nullptr)},
                             {"has_password", username.has_value()},
                             {"mfa_enabled", username.has_value() && account.twoFactorEnabled()}});
    });
}

void login(const httplib::Request& request, httplib::Response& response)
{
    http::answer(response, [&] {
        auto body = http::RequestBody::parse(request);
        const auto c = credentials(body);
        auto db = CoreContext::instance().database();
        LocalAccount account(*db);
        requirePassword(account, c);
        if (account.twoFactorEnabled())
            throw HttpFailure(403, "mfa_required");
        replyToken(response, c.username);
    });
}

void loginMfa(const httplib::Request& request, httplib::Response& response)
{
    http::answer(response, [&] {
        auto body = http::RequestBody::parse(request);
        const auto c = credentials(body);
        const auto code = takeSecret(body, "code");
        auto db = CoreContext::instance().database();
        LocalAccount account(*db);
        requirePassword(account, c);
        if (!account.twoFactorEnabled())
            throw HttpFailure::badRequest("Two-factor authentication is not enabled");
        if (!account.checkCode(code.reveal(), nowSeconds()))
            throw HttpFailure(401, "Invalid two-factor code");
        replyToken(response, c.username);
    });
}

void setupTwoFactor(const httplib::Request&, httplib::Response& response)
{
    http::answer(response, [&] {
        auto db = CoreContext::instance().database();
        LocalAccount account(*db);
        const auto username = account.username();
        if (!username)
            throw HttpFailure::badRequest(std::string(kNoAccount) +
                                          ": two-factor authentication needs one");
        hub::SecretText secret(account.beginTwoFactor());
        const std::string label =
            httplib::detail::encode_query_param(std::string(kIssuer) + ":" + *username);
        http::replyJson(
            response, 200,
            Json{{"secret", secret.reveal()},
                 {"otpauth_url", "otpauth://totp/" + label + "?secret=" + secret.reveal() +
                                     "&issuer=" + kIssuer + "&digits=6&period=30"}});
    });
}

void verifyTwoFactor(const httplib::Request& request, httplib::Response& response)
{
    http::answer(response, [&] {
        auto body = http::RequestBody::parse(request);
        const auto secret = takeSecret(body, "secret");
        const auto code = takeSecret(body, "code");
        auto db = CoreContext::instance().database();
        LocalAccount account(*db);
        if (!account.username())
            throw HttpFailure::badRequest(kNoAccount);
        switch (account.confirmTwoFactor(secret, code.reveal(), nowSeconds())) {
        case LocalAccount::Confirm::NothingWaiting:
            throw HttpFailure::badRequest("This secret is not the one the two-factor set-up gave");
        case LocalAccount::Confirm::WrongCode:
            throw HttpFailure::badRequest("Invalid two-factor code");
        case LocalAccount::Confirm::Enabled:
            break;
        }
        http::replyJson(response, 200,
                        Json{{"success", true}, {"message", "Two-factor authentication enabled"}});
    });
}

// Who may set the account: anyone while there is none (the application makes it at the first
// sign-in, after its own lock took the password), then only who knows the current password.
void setAccount(const httplib::Request& request, httplib::Response& response)
{
    http::answer(response, [&] {
        auto body = http::RequestBody::parse(request);
        const auto c = credentials(body);
        std::optional<hub::SecretText> current;
        if (body.json().contains("current_password") && body.json()["current_password"].is_string())
            current = takeSecret(body, "current_password");
        auto db = CoreContext::instance().database();
        LocalAccount account(*db);
        bool created = false;
        if (!account.username()) {
            account.setPassword(c.username, c.password);
            created = true;
        } else {
            if (!current)
                throw HttpFailure(401, "The current password is required to change the account");
            if (account.changePassword(*current, c.username, c.password) !=
                LocalAccount::Check::Accepted)
                throw HttpFailure(401, "Invalid user name or password");
        }
        http::replyJson(response, 200,
                        Json{{"success", true}, {"username", c.username}, {"created", created}});
    });
}

void removeAccount(const httplib::Request& request, httplib::Response& response)
{
    http::answer(response, [&] {
        auto body = http::RequestBody::parse(request);
        const auto password = takeSecret(body, "password");
        auto db = CoreContext::instance().database();
        const auto check = LocalAccount(*db).remove(password);
        if (check == LocalAccount::Check::Refused)
            throw HttpFailure(401, "Invalid user name or password");
        http::replyJson(
            response, 200,
            Json{{"success", true}, {"removed", check == LocalAccount::Check::Accepted}});
    });
}

} // namespace

VL_HTTP_ROUTES(auth)
{
    routes.get("/api/auth/me", me);
    routes.post("/api/auth/login", login);
    routes.post("/api/auth/login-mfa", loginMfa);
    routes.post("/api/auth/2fa/setup", setupTwoFactor);
    routes.post("/api/auth/2fa/verify", verifyTwoFactor);
    routes.post("/api/auth/account", setAccount);
    routes.del("/api/auth/account", removeAccount);
}
