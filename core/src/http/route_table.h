#pragma once

#include "core/base/httplib_config.h"

#include <functional>
#include <string>
#include <vector>

namespace vellumora::core::http {

// The endpoints of the local HTTP API. Each endpoint group registers itself from its own source
// file with VL_HTTP_ROUTES(group) { routes.get("/api/...", handler); }, so adding a group never
// edits a shared list. Patterns are cpp-httplib patterns (regular expressions over the path).
class RouteTable
{
public:
    enum class Method { Get, Post, Put, Patch, Delete };
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;
    using GroupFn = void (*)(RouteTable&);

    struct Route
    {
        Method method;
        std::string pattern;
        Handler handler;
    };

    // Remembers a group; used by VL_HTTP_ROUTES at load time.
    static bool addGroup(GroupFn group);
    // A table holding the routes of every registered group.
    static RouteTable fromGroups();

    void add(Method method, std::string pattern, Handler handler);
    void get(std::string pattern, Handler handler)
    {
        add(Method::Get, std::move(pattern), std::move(handler));
    }
    void post(std::string pattern, Handler handler)
    {
        add(Method::Post, std::move(pattern), std::move(handler));
    }
    void put(std::string pattern, Handler handler)
    {
        add(Method::Put, std::move(pattern), std::move(handler));
    }
    void patch(std::string pattern, Handler handler)
    {
        add(Method::Patch, std::move(pattern), std::move(handler));
    }
    void del(std::string pattern, Handler handler)
    {
        add(Method::Delete, std::move(pattern), std::move(handler));
    }

    const std::vector<Route>& routes() const { return routes_; }
    // Installs every route on a server.
    void installOn(httplib::Server& server) const;

private:
    std::vector<Route> routes_;
};

} // namespace vellumora::core::http

#define VL_HTTP_ROUTES(group)                                                                      \
    static void vlRegisterRoutes_##group(::vellumora::core::http::RouteTable& routes);             \
    [[maybe_unused]] static const bool vlRoutesRegistered_##group =                                \
        ::vellumora::core::http::RouteTable::addGroup(&vlRegisterRoutes_##group);                  \
    static void vlRegisterRoutes_##group(::vellumora::core::http::RouteTable& routes)
