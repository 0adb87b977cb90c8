#include "core/gamification/peer_standing_client.h"

#include "core/base/httplib_config.h"
#include "core/catalogues/bounded_tasks.h"

namespace vellumora::core::gamification {

namespace {

using Clock = std::chrono::steady_clock;

// "host:port" or "http(s)://host:port[/base]" into the client's origin and the path prefix;
// nullopt for any other scheme.
std::optional<std::pair<std::string, std::string>> splitUrl(std::string url)
{
    if (url.find("://") == std::string::npos)
        url = "http://" + url;
    if (url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0)
        return std::nullopt;
    const auto hostStart = url.find("://") + 3;
    const auto pathStart = url.find('/', hostStart);
    if (pathStart == std::string::npos)
        return std::make_pair(url, std::string());
    std::string base = url.substr(pathStart);
    while (!base.empty() && base.back() == '/')
        base.pop_back();
    return std::make_pair(url.substr(0, pathStart), base);
}

std::optional<TrackScores> fetchOne(const std::string& url, Clock::time_point deadline)
{
    const auto parts = splitUrl(url);
    if (!parts)
        return std::nullopt;
    httplib::Client client(parts->first);
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0)
        return std::nullopt;
    client.set_connection_timeout(left);
    client.set_read_timeout(left);
    client.set_write_timeout(left);
    std::string body;
    const auto response =
        client.Get(parts->second + "/api/user/status", [&](const char* data, std::size_t length) {
            body.append(data, length);
            return body.size() <= PeerStandingClient::kMaxBody;
        });
    if (!response || response->status != 200)
        return std::nullopt;
    return scoresFromStatusJson(nlohmann::json::parse(body, nullptr, false));
}

} // namespace

std::map<std::int32_t, TrackScores>
PeerStandingClient::fetch(const std::vector<ConnectedPeer>& peers) const
{
    const auto deadline = Clock::now() + kDeadline;
    std::vector<std::int32_t> ids;
    std::vector<std::function<std::optional<TrackScores>()>> jobs;
    for (const auto& peer : peers) {
        if (!peer.url)
            continue;
        ids.push_back(peer.id);
        jobs.push_back([url = *peer.url, deadline] { return fetchOne(url, deadline); });
    }
    const auto results = catalogues::BoundedTasks::run(std::move(jobs), deadline);
    std::map<std::int32_t, TrackScores> out;
    for (std::size_t i = 0; i < ids.size(); ++i)
        if (results[i])
            out[ids[i]] = *results[i];
    return out;
}

} // namespace vellumora::core::gamification
