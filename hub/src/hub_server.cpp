#include "hub/hub_server.h"

#include "hub/http/http_error.h"
#include "hub/http/http_support.h"
#include "hub/routes/borrow_routes.h"
#include "hub/routes/catalog_routes.h"
#include "hub/routes/city_routes.h"
#include "hub/routes/directory_routes.h"
#include "hub/routes/feedback_routes.h"
#include "hub/routes/follow_routes.h"
#include "hub/routes/invite_routes.h"
#include "hub/routes/relay_routes.h"
#include "hub/routes/route_paths.h"
#include "hub/security/credentials.h"

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string_view>

namespace vellumora::hub {

namespace {

// Texts for statuses that the HTTP layer sets before any route runs.
std::pair<const char*, const char*> defaultError(int status)
{
    switch (status) {
    case 400:
        return {"invalid_request", "malformed request"};
    case 404:
        return {"not_found", "no such path"};
    case 408:
        return {"request_timeout", "the request did not arrive in time"};
    case 413:
        return {"body_too_large", "request body too large"};
    case 415:
        return {"unsupported_encoding", "content encoding not accepted"};
    case 503:
        return {"busy", "too many requests at once"};

    default:
        return {"error", "request failed"};
    }
}

// The creating requests and what they create, read from the path by plain splitting (the routes
// match the same paths with their patterns).
std::optional<Creation> creationOf(const std::string& method, std::string_view path)
{
    if (method != "POST")
        return std::nullopt;
    if (path == kNodesPath)
        return Creation::Node;
    if (path == "/api/relay/mailbox")
        return Creation::Mailbox;
    if (path == kFeedbackPath)
        return Creation::Feedback;
    if (path == kInvitesPath)
        return Creation::Invite;
    const std::string_view nodes = kNodesPath;
    if (path.substr(0, nodes.size() + 1) != std::string(nodes) + "/")
        return std::nullopt;
    path.remove_prefix(nodes.size() + 1);
    const auto slash = path.find('/');
    if (slash == 0 || slash == std::string_view::npos)
        return std::nullopt;
    const auto rest = path.substr(slash + 1);
    if (rest == "recover")
        return Creation::Recovery;
    if (rest == "following")
        return Creation::Follow;
    if (rest == "borrow-requests")
        return Creation::BorrowRequest;
    return std::nullopt;
}

// The node of a creation a registered library makes on a route of its own node
// ("/api/directory/nodes/<id>/following", ".../borrow-requests").
std::string nodeIdOf(std::string_view path)
{
    path.remove_prefix(kNodesPath.size() + 1);
    return std::string(path.substr(0, path.find('/')));
}

// The creation the request on this thread was charged for, given back unless it succeeds. The
// server handles a request from its routing to its answer on one thread.
struct PendingCreation
{
    Creation kind;
    // The library's node id for a registered library's creation, else the client's address.
    std::string who;
    bool registered = false;
};
thread_local std::optional<PendingCreation> pendingCreation;

} // namespace

HubServer::HubServer(HubServerOptions options)
    : options_(std::move(options)), database_(options_.databasePath), context_(database_),
      limiter_(options_.creationRules)
{
    ensureSodium();
    if (options_.tlsCertPath.empty() != options_.tlsKeyPath.empty())
        throw std::invalid_argument("a TLS certificate needs its key, and a key its certificate");
    server_ = std::make_unique<http_front::GuardedServer>(options_.limits);
    // Catalogues are the large answers.
    server_->setBulkRoutes([](const std::string& method, const std::string& target) {
        const auto path = target.substr(0, target.find('?'));
        return method == "GET" && path.size() > 8 && path.ends_with("/catalog");
    });
    if (!options_.tlsCertPath.empty()) {
        server_->useTls(
            std::make_shared<http_front::TlsContext>(options_.tlsCertPath, options_.tlsKeyPath));
        tls_ = true;
    }
    // The server's own refusals read as the routes' errors do.
    server_->setErrorBody([](int status, const std::string& message) {
        Json body;
        body["error"] = message;
        body["code"] = defaultError(status).first;
        return std::pair<std::string, std::string>(body.dump(), "application/json");
    });
    context_.publicUrl = options_.publicUrl;
    context_.scheme = tls_ ? "https" : "http";
    installRoutes();
}

HubServer::~HubServer()
{
    stop();
}

void HubServer::log(const std::string& line) const
{
    if (options_.log)
        options_.log(line);
}

http_front::ServerLimits HubServerOptions::defaultLimits()
{
    http_front::ServerLimits limits;
    // Catalogue publications are the largest bodies; every route checks its own cap below it.
    limits.maxBodyBytes = kCatalogBodyLimit;
    limits.bodyBudget = 8 * kCatalogBodyLimit;
    // Two publications at once from any one source; registrations and health checks are small
    // bodies that pass a full budget.
    limits.bodySharePerSource = 2 * kCatalogBodyLimit;
    limits.answerSharePerSource = limits.answerBudget / 4;
    // Owners of relay mailboxes hold a request open while they wait for a message; there are
    // enough threads that those waits do not starve the other requests.
    limits.threads = HubServer::kWorkerThreads;
    // Libraries behind one address (a household, an office) share it.
    limits.connectionsPerAddress = 64;
    return limits;
}

void HubServer::installRoutes()
{
    server_->set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
        return limitCreations(req, res);
    });
    server_->set_post_routing_handler(
        [this](const httplib::Request&, httplib::Response& res) { settleCreation(res); });
    server_->Get("/api/health", [](const httplib::Request&, httplib::Response& res) {
        sendJson(res, 200, Json{{"status", "ok"}, {"service", "vellumora-hub"}});
    });
    installDirectoryRoutes(*server_, context_);
    installCatalogRoutes(*server_, context_);
    installFollowRoutes(*server_, context_);
    installBorrowRoutes(*server_, context_);
    installRelayRoutes(*server_, context_);
    installFeedbackRoutes(*server_, context_);
    installCityRoutes(*server_, options_.citiesDir);
    installInviteRoutes(*server_, context_);

    server_->set_error_handler(
        httplib::Server::HandlerWithResponse([](const httplib::Request&, httplib::Response& res) {
            // Routes write their own error bodies; this fills the ones the HTTP layer set.
            if (!res.body.empty())
                return httplib::Server::HandlerResponse::Unhandled;
            const auto [code, message] = defaultError(res.status);
            sendError(res, res.status, code, message);
            return httplib::Server::HandlerResponse::Handled;
        }));
    server_->set_exception_handler(
        [this](const httplib::Request& req, httplib::Response& res, std::exception_ptr error) {
            std::string what = "unknown";
            try {
                std::rethrow_exception(error);
            } catch (const std::exception& e) {
                what = e.what();
            } catch (...) {
            }
            log("hub: unexpected failure on " + req.method + " " + req.path + ": " + what);
            sendError(res, 500, "internal", "internal error");
        });
    server_->set_logger([this](const httplib::Request& req, const httplib::Response& res) {
        log("hub: " + req.method + " " + req.path + " " + std::to_string(res.status));
    });
}

httplib::Server::HandlerResponse HubServer::limitCreations(const httplib::Request& req,
                                                           httplib::Response& res)
{
    if (pendingCreation) {
        // A request on this thread that was charged and never answered did not create anything.
        httplib::Response unanswered;
        unanswered.status = 500;
        settleCreation(unanswered);
    }
    const auto kind = creationOf(req.method, req.path);
    if (!kind)
        return httplib::Server::HandlerResponse::Unhandled;
    Clock::time_point now;
    std::optional<std::string> library;
    {
        // The clock is replaced under this lock.
        const auto lock = context_.database.lock();
        now = context_.clock();
        if (*kind == Creation::Follow || *kind == Creation::BorrowRequest) {
            // Counted for the library whose token this is; without a valid one the route refuses
            // the request, and nobody's quota is spent on it.
            const auto nodeId = nodeIdOf(req.path);
            try {
                context_.authorise(req, nodeId);
            } catch (const HttpError&) {
                return httplib::Server::HandlerResponse::Unhandled;
            }
            library = nodeId;
        }
    }
    const auto wait = library ? limiter_.takeRegistered(*kind, *library, now)
                              : limiter_.take(*kind, req.remote_addr, now);
    if (!wait) {
        // A recovery attempt guesses a secret: a wrong code spends it like a right one.
        if (*kind != Creation::Recovery)
            pendingCreation =
                PendingCreation{*kind, library.value_or(req.remote_addr), library.has_value()};
        return httplib::Server::HandlerResponse::Unhandled;
    }
    res.set_header("Retry-After", std::to_string(wait->count()));
    sendError(res, 429, "rate_limited",
              "too many requests of this kind; try again in " + std::to_string(wait->count()) +
                  " seconds");
    return httplib::Server::HandlerResponse::Handled;
}

void HubServer::settleCreation(const httplib::Response& res)
{
    if (!pendingCreation)
        return;
    const auto pending = std::move(*pendingCreation);
    pendingCreation.reset();
    if (res.status >= 200 && res.status <= 299)
        return;
    Clock::time_point now;
    {
        const auto lock = context_.database.lock();
        now = context_.clock();
    }
    if (pending.registered)
        limiter_.giveBackRegistered(pending.kind, pending.who, now);
    else
        limiter_.giveBack(pending.kind, pending.who, now);
}

int HubServer::bind(const std::string& host, int port)
{
    port_ = server_->listenOn(host, port);
    return port_;
}

bool HubServer::serve()
{
    if (!start())
        return false;
    std::unique_lock lock(serveMutex_);
    serveEnd_.wait(lock, [this] { return stopped_; });
    return true;
}

bool HubServer::start()
{
    {
        const auto lock = context_.database.lock();
        context_.relayClosing = false;
    }
    return server_->start();
}

void HubServer::stop()
{
    {
        // Waiting relay reads end now rather than hold the stop for their whole wait.
        const auto lock = context_.database.lock();
        context_.relayClosing = true;
    }
    context_.relayDeposited.notify_all();
    server_->stop();
    {
        std::lock_guard lock(serveMutex_);
        stopped_ = true;
    }
    serveEnd_.notify_all();
}

} // namespace vellumora::hub
