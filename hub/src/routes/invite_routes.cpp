#include "hub/routes/invite_routes.h"

#include "hub/http/http_error.h"
#include "hub/http/http_support.h"
#include "hub/hub_context.h"
#include "hub/routes/route_paths.h"

#include <sodium.h>

#include <algorithm>
#include <regex>

namespace vellumora::hub {

namespace {

// The application refuses an encoded payload over 8 KiB; the JSON text behind it stays below.
constexpr std::size_t kMaxPayloadBytes = 6 * 1024;
constexpr std::size_t kMaxEncodedBytes = 8 * 1024;
constexpr std::size_t kCodeLength = 8;
constexpr const char kCodeAlphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";

std::string newCode()
{
    constexpr auto size = sizeof kCodeAlphabet - 1;
    std::string code;
    for (std::size_t i = 0; i < kCodeLength; ++i)
        code.push_back(kCodeAlphabet[randombytes_uniform(size)]);
    return code;
}

// The base of the links this hub answers: the configured public address, else the host the
// request was sent to (a name or address with an optional port, nothing else).
std::string linkBase(const HubContext& context, const httplib::Request& req)
{
    if (!context.publicUrl.empty())
        return context.publicUrl;
    static const std::regex host(R"(([A-Za-z0-9.-]+|\[[0-9A-Fa-f:.]+\])(:[0-9]{1,5})?)");
    const std::string value = req.get_header_value("Host");
    if (!std::regex_match(value, host))
        throw HttpError::badRequest("the request names no usable host", "invalid_host");
    return context.scheme + "://" + value;
}

std::string encodedPayload(const std::string& json)
{
    constexpr auto variant = sodium_base64_VARIANT_URLSAFE_NO_PADDING;
    std::string text(sodium_base64_encoded_len(json.size(), variant), '\0');
    sodium_bin2base64(text.data(), text.size(), reinterpret_cast<const unsigned char*>(json.data()),
                      json.size(), variant);
    text.resize(text.size() - 1); // the terminating NUL
    return text;
}

// The page a browser shows for an invite: it hands the invite to the installed application and
// says how to do it by hand. `encoded` holds base64url characters only.
std::string invitePage(const std::string& encoded)
{
    return "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
           "<title>Library invite</title>"
           "<style>body{font-family:sans-serif;max-width:32rem;margin:4rem auto;padding:0 1rem;"
           "color:#1d1b20}a.open{display:inline-block;padding:.8rem 1.4rem;border-radius:2rem;"
           "background:#4f46e5;color:#fff;text-decoration:none}</style></head><body>"
           "<h1>You are invited to connect two libraries</h1>"
           "<p>Open this invite in Vellumora to connect your library with the one that sent it."
           "</p><p><a class=\"open\" href=\"vellumora://invite?d=" +
           encoded +
           "\">Open in Vellumora</a></p>"
           "<script>var data = \"" +
           encoded +
           "\";\nwindow.location.href = \"vellumora://invite?d=\" + data;</script>"
           "</body></html>\n";
}

std::string missingPage()
{
    return "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
           "<title>Library invite</title></head><body><h1>This invite link is not valid</h1>"
           "<p>Ask for a new invite.</p></body></html>\n";
}

void sendPage(httplib::Response& res, int status, const std::string& html)
{
    res.status = status;
    res.set_header("Content-Security-Policy",
                   "default-src 'none'; style-src 'unsafe-inline'; script-src 'unsafe-inline'");
    res.set_header("Referrer-Policy", "no-referrer");
    res.set_header("Cache-Control", "no-store");
    res.set_content(html, "text/html; charset=utf-8");
}

bool isEncodedPayload(const std::string& d)
{
    return !d.empty() && d.size() <= kMaxEncodedBytes &&
           std::all_of(d.begin(), d.end(), [](unsigned char c) {
               return std::isalnum(c) != 0 || c == '-' || c == '_';
           });
}

} // namespace

void installInviteRoutes(httplib::Server& server, HubContext& context)
{
    server.Post(
        kInvitesPath,
        guardedRoute(context, [&context](const httplib::Request& req, httplib::Response& res) {
            const Json body = parseJsonObjectBody(req, kSmallBodyLimit);
            const auto payload = body.find("payload");
            if (payload == body.end() || !payload->is_string())
                throw HttpError::badRequest("field 'payload' must be a text", "invalid_field");
            const auto& text = payload->get_ref<const std::string&>();
            if (text.size() > kMaxPayloadBytes)
                throw HttpError(413, "payload_too_large",
                                "the payload exceeds " + std::to_string(kMaxPayloadBytes) +
                                    " bytes");
            const Json parsed = Json::parse(text, nullptr, /*allow_exceptions=*/false);
            if (parsed.is_discarded() || !parsed.is_object())
                throw HttpError::badRequest("the payload must be a JSON object", "invalid_field");
            const std::string base = linkBase(context, req);
            const std::string now = context.nowText();
            for (int attempt = 0; attempt < 5; ++attempt) {
                const std::string code = newCode();
                if (context.invites.insert(code, text, now)) {
                    sendJson(res, 201, Json{{"url", base + "/i/" + code}, {"code", code}});
                    return;
                }
            }
            throw HttpError(503, "no_code", "no free invite code; try again");
        }));

    server.Get(
        "/i/([A-Za-z0-9]{1,32})",
        guardedRoute(context, [&context](const httplib::Request& req, httplib::Response& res) {
            const auto payload = context.invites.find(req.matches[1]);
            if (!payload) {
                sendPage(res, 404, missingPage());
                return;
            }
            sendPage(res, 200, invitePage(encodedPayload(*payload)));
        }));

    // A long link opened in a browser.
    server.Get("/invite", [](const httplib::Request& req, httplib::Response& res) {
        const std::string d = req.get_param_value("d");
        if (!isEncodedPayload(d)) {
            sendPage(res, 400, missingPage());
            return;
        }
        sendPage(res, 200, invitePage(d));
    });
}

} // namespace vellumora::hub
