#include "core/catalogues/catalogue_http.h"

#include "core/base/bounded_answer.h"

#include <algorithm>

namespace vellumora::core::catalogues {

namespace {

// As many redirects as a cover service chains (an image host, then its storage), and a few more.
constexpr int kMaxRedirects = 5;

// "https://host:port/prefix" → {"https://host:port", "/prefix"}; a base may carry a path so that
// one test server can stand in for several services.
std::pair<std::string, std::string> splitBase(const std::string& base)
{
    const auto scheme = base.find("://");
    const auto pathStart = base.find('/', scheme == std::string::npos ? 0 : scheme + 3);
    if (pathStart == std::string::npos)
        return {base, ""};
    std::string prefix = base.substr(pathStart);
    while (!prefix.empty() && prefix.back() == '/')
        prefix.pop_back();
    return {base.substr(0, pathStart), prefix};
}

template <class Duration>
std::chrono::milliseconds atMost(Duration limit, CatalogueHttp::Clock::duration left)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        std::min<CatalogueHttp::Clock::duration>(limit, left));
}

} // namespace

CatalogueHttp::CatalogueHttp(CatalogueSettings settings, Clock::time_point deadline)
    : settings_(std::move(settings)), deadline_(deadline)
{
}

std::optional<nlohmann::json> CatalogueHttp::getJson(const std::string& base,
                                                     const std::string& target) const
{
    const auto body = getBody(base, target, "application/json");
    if (!body)
        return std::nullopt;
    auto json = nlohmann::json::parse(*body, nullptr, false);
    if (json.is_discarded())
        return std::nullopt;
    return json;
}

std::optional<std::string> CatalogueHttp::getBody(const std::string& base,
                                                  const std::string& target,
                                                  const std::string& accept) const
{
    if (base.empty())
        return std::nullopt;
    auto [origin, path] = splitBase(base);
    path += target;
    // Redirects are followed here rather than by the HTTP library, so that every hop is read
    // within the same deadline and size limit.
    for (int hop = 0; hop <= kMaxRedirects; ++hop) {
        const auto left = deadline_ - Clock::now();
        if (left <= Clock::duration::zero())
            return std::nullopt;
        try {
            httplib::Client client(origin);
            if (!client.is_valid())
                return std::nullopt;
            client.enable_server_certificate_verification(true);
            if (!settings_.caCertFile.empty())
                client.set_ca_cert_path(settings_.caCertFile);
            client.set_follow_location(false);
            client.set_connection_timeout(atMost(settings_.connectTimeout, left));
            client.set_read_timeout(atMost(settings_.readTimeout, left));
            client.set_write_timeout(atMost(settings_.readTimeout, left));

            httplib::Request request;
            request.method = "GET";
            request.path = path;
            request.headers = {{"Accept", accept},
                               {"User-Agent", "Vellumora/1.0 (library manager)"}};
            // Only a 200 answer's body is read.
            request.response_handler = [](const httplib::Response& response) {
                return response.status == 200 || (response.status >= 300 && response.status < 400);
            };
            auto answer = boundedSend(client, request, settings_.maxResponseBytes, deadline_);
            if (!answer.ok())
                return std::nullopt;
            const auto status = answer.result->status;
            if (status == 200)
                return std::move(answer.body);
            const auto location = answer.result->get_header_value("Location");
            if (status < 300 || status >= 400 || location.empty())
                return std::nullopt;
            const auto next = absolute(origin, location);
            if (!next.starts_with("http://") && !next.starts_with("https://"))
                return std::nullopt;
            const auto pathStart = next.find('/', next.find("://") + 3);
            origin = next.substr(0, pathStart);
            path = pathStart == std::string::npos ? "/" : next.substr(pathStart);
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

std::string CatalogueHttp::encode(std::string_view value)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(value.size() * 3);
    for (const char ch : value) {
        const auto c = static_cast<unsigned char>(ch);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
            c == '-' || c == '.' || c == '_' || c == '~') {
            out.push_back(ch);
        } else {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 0x0F]);
        }
    }
    return out;
}

std::string CatalogueHttp::absolute(const std::string& base, const std::string& url)
{
    if (url.starts_with("http://") || url.starts_with("https://"))
        return url;
    if (url.starts_with("//"))
        return "https:" + url;
    std::string root = base;
    while (!root.empty() && root.back() == '/')
        root.pop_back();
    return url.starts_with('/') ? root + url : root + "/" + url;
}

} // namespace vellumora::core::catalogues
