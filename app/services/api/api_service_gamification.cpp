// Gamification status, leaderboards and the reading goal. In bridge mode the core's records are
// turned into the same JSON the local API answers; reads never fail there, they answer a neutral
// value instead.

#include "services/api/api_service.h"

#include "services/api/api_service_support.h"
#include "services/bridge/ffi_service.h"

namespace vellumora {

using namespace api_support;
using namespace std::chrono_literals;
using nlohmann::ordered_json;

namespace {

// Matched as a case-sensitive substring by `mentions`, so it has to agree with the wording of the
// failure. If the two drift apart, getLeaderboard answers the same but logs each such failure.
constexpr const char* kDisabled = "gamification is disabled";
// What the HTTP layer says when a request goes through the bridge-mode base URL "ffi://local".
constexpr const char* kFfiScheme = "Unsupported URL scheme \"ffi\"";

// Whether the failure's text, or the body of the answer that caused it, mentions `marker`.
bool mentions(std::exception_ptr error, const char* marker)
{
    if (errorText(error).contains(QLatin1String(marker)))
        return true;
    // The text alone may not hold the marker, so the stored exception is raised again to reach the
    // body of an ApiRequestError. Without a response, or with another exception type, the answer
    // is false.
    try {
        std::rethrow_exception(error);
    } catch (const ApiRequestError& failure) {
        return failure.response() && failure.response()->bytes.contains(marker);
    } catch (...) {
    }
    return false;
}

// True only for an ApiRequestError that carries a response with status 403. A timeout or a lost
// connection has no such response, so refreshLeaderboard logs it.
bool isForbidden(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const ApiRequestError& failure) {
        return failure.response() && failure.response()->statusCode == 403;
    } catch (...) {
    }
    return false;
}

// The keys must stay the same as those of the track in zeroStatus, since getUserStatus may answer
// with either.
ordered_json trackJson(const protocol::CoreTrackProgress& track)
{
    return {{"level", track.level},
            {"progress", static_cast<double>(track.progress)},
            {"current", track.current},
            {"next_threshold", track.nextThreshold}};
}

// An entry without a peer id still gets the "peer_id" key, holding null, so a reader finds the
// same five keys in each entry. The order of the entries is kept.
ordered_json entriesToJson(const std::vector<protocol::CoreLeaderboardEntry>& entries)
{
    ordered_json list = ordered_json::array();
    for (const auto& entry : entries)
        list.push_back({{"library_name", entry.libraryName},
                        {"level", entry.level},
                        {"current", entry.current},
                        {"is_self", entry.isSelf},
                        {"peer_id", entry.peerId ? ordered_json(*entry.peerId) : ordered_json()}});
    return list;
}

// Holds the same four boards as coreLeaderboardToJson, each as an empty array and not null, so a
// reader can loop over them without a special case. There is no "last_refreshed" here.
ordered_json emptyLeaderboard()
{
    return {{"collector", ordered_json::array()},
            {"reader", ordered_json::array()},
            {"lender", ordered_json::array()},
            {"cataloguer", ordered_json::array()}};
}

} // namespace

// The nested braces become JSON objects because each inner pair starts with a string. A key added
// or renamed here needs the same change in zeroStatus, which stands in for this answer when the
// core fails.
ordered_json ApiService::coreStatusToJson(const protocol::CoreGamificationStatus& status)
{
    const auto& config = status.config;
    return {{"tracks",
             {{"collector", trackJson(status.collector)},
              {"reader", trackJson(status.reader)},
              {"lender", trackJson(status.lender)},
              {"cataloguer", trackJson(status.cataloguer)}}},
            {"streak", {{"current", status.streak.current}, {"longest", status.streak.longest}}},
            {"recent_achievements", status.recentAchievements},
            {"config",
             {{"achievements_style", config.achievementsStyle},
              {"reading_goal_yearly", config.readingGoalYearly},
              {"reading_goal_progress", config.readingGoalProgress},
              {"total_books_read", config.totalBooksRead}}},
            {"level", status.level},
            {"loans_count", status.loansCount},
            {"edits_count", status.editsCount},
            {"next_level_progress", static_cast<double>(status.nextLevelProgress)},
            {"badge_url", status.badgeUrl}};
}

// Has the shape of coreStatusToJson, but not all of it is zero: the next threshold is 25, the
// yearly goal 12, the style "minimal" and the level "Member".
ordered_json ApiService::zeroStatus()
{
    // Written as 0.0 so that progress stays a floating-point number in the JSON, as the cast in
    // trackJson makes it.
    const ordered_json track = {
        {"level", 0}, {"progress", 0.0}, {"current", 0}, {"next_threshold", 25}};
    return {{"tracks",
             {{"collector", track}, {"reader", track}, {"lender", track}, {"cataloguer", track}}},
            {"streak", {{"current", 0}, {"longest", 0}}},
            {"recent_achievements", ordered_json::array()},
            {"config",
             {{"achievements_style", "minimal"},
              {"reading_goal_yearly", 12},
              {"reading_goal_progress", 0},
              {"total_books_read", 0}}},
            {"level", "Member"},
            {"loans_count", 0},
            {"edits_count", 0},
            {"next_level_progress", 0.0},
            {"badge_url", ""}};
}

ordered_json ApiService::coreLeaderboardToJson(const protocol::CoreLeaderboardResponse& board)
{
    ordered_json json = {{"collector", entriesToJson(board.collector)},
                         {"reader", entriesToJson(board.reader)},
                         {"lender", entriesToJson(board.lender)},
                         {"cataloguer", entriesToJson(board.cataloguer)}};
    // The key is left out when the core gives no time, not set to null, so readers must test for
    // its presence.
    if (board.lastRefreshed)
        json["last_refreshed"] = *board.lastRefreshed;
    return json;
}

QCoro::Task<ApiResponse> ApiService::getUserStatus()
{
    const QString path = QStringLiteral("/api/user/status");
    if (!useFfi_)
        co_return co_await sendMain(HttpRequest::make("GET", path));
    // The conversion sits inside the try as well, so a failure there also ends in zeroStatus with
    // a 200. The log line is then the only sign that the figures are not real ones.
    try {
        const auto status = co_await FfiService::instance().getGamificationStatus();
        co_return ApiResponse::withData(200, path, coreStatusToJson(status));
    } catch (...) {
        log(QStringLiteral("FFI getUserStatus error: ") + errorText(std::current_exception()));
    }
    co_return ApiResponse::withData(200, path, zeroStatus());
}

QCoro::Task<ApiResponse> ApiService::getLeaderboard()
{
    const QString path = QStringLiteral("/api/gamification/leaderboard");
    // Success in bridge mode answers at once. A failure does not end the call: control goes on to
    // the request below as a second source, and from there to the empty board.
    if (useFfi_) {
        try {
            const auto board = co_await FfiService::instance().getGamificationLeaderboard();
            co_return ApiResponse::withData(200, path, coreLeaderboardToJson(board));
        } catch (...) {
            // Gamification being switched off is an expected state and is not logged; other
            // failures are.
            if (!mentions(std::current_exception(), kDisabled))
                log(QStringLiteral("FFI getLeaderboard error: ") +
                    errorText(std::current_exception()));
        }
    }
    // Reached in HTTP mode and after a bridge failure. Errors are caught in both cases, so an
    // unreachable server gives an empty board with status 200, whereas getUserStatus in HTTP mode
    // lets the error out.
    try {
        co_return co_await sendMain(HttpRequest::make("GET", path));
    } catch (...) {
        const auto error = std::current_exception();
        // Two failures stay quiet: gamification switched off, and the main client still pointing
        // at the bridge-mode base URL, which is to be expected when the bridge attempt above has
        // failed.
        if (!mentions(error, kDisabled) && !mentions(error, kFfiScheme))
            log(QStringLiteral("Leaderboard: server unavailable, returning empty (") +
                errorText(error) + QStringLiteral(")"));
    }
    co_return ApiResponse::withData(200, path, emptyLeaderboard());
}

QCoro::Task<ApiResponse> ApiService::refreshLeaderboard()
{
    HttpRequest request =
        HttpRequest::make("POST", QStringLiteral("/api/gamification/refresh-leaderboard"));
    // Bounds the wait for the refresh; running over it is a failure like the others and leads to
    // the cached boards.
    request.receiveTimeout = 15s;
    try {
        if (!useFfi_)
            co_return co_await sendMain(request);
        // Awaited inside the try, so failing to obtain the local client also falls back to
        // getLeaderboard.
        const HttpClient client = co_await getLocalClient();
        co_return ApiResponse::fromHttp(co_await client.send(request));
    } catch (...) {
        // A library that may not take part in the network boards gets the cached ones quietly.
        if (!isForbidden(std::current_exception()))
            log(QStringLiteral("Refresh leaderboard failed, falling back to cached (") +
                errorText(std::current_exception()) + QStringLiteral(")"));
    }
    // Placed after the handler because co_await is not allowed inside one. Since getLeaderboard
    // answers with an empty board when its own sources fail, a failed refresh still gives the
    // caller a board.
    co_return co_await getLeaderboard();
}

QCoro::Task<ApiResponse> ApiService::updateGamificationConfig(int readingGoalYearly)
{
    const QString path = QStringLiteral("/api/user/config");
    if (!useFfi_) {
        HttpRequest request = HttpRequest::make(
            "PUT", path, ordered_json{{"reading_goal_yearly", readingGoalYearly}});
        co_return co_await sendMain(std::move(request));
    }
    // Nothing is caught here: unlike the reads, a failed write reaches the caller as an exception,
    // and the success message is built only once the bridge call has finished.
    co_await FfiService::instance().updateGamificationConfig(readingGoalYearly);
    co_return ApiResponse::withData(200, path, {{"message", "Config updated successfully"}});
}

} // namespace vellumora
