#include "core/http/route_table.h"

#include <mutex>

namespace vellumora::core::http {

namespace {

struct Groups
{
    std::mutex mutex;
    std::vector<RouteTable::GroupFn> list;
};

Groups& groups()
{
    static Groups g;
    return g;
}

// Compressing a short answer costs more than sending it (brotli took about 2 ms for a one-book
// page on loopback, the answer itself 0.2 ms), so only answers of at least this size are
// compressed for a client that accepts it.
constexpr std::size_t kCompressionThreshold = 1024;

// The HTTP library compresses every answer of a compressible type when the request accepts an
// encoding and offers no size threshold; forgetting the request's Accept-Encoding after the
// handler has run keeps a short answer plain. The request is the library's own local object, so
// the const it hands to handlers is only a view.
RouteTable::Handler compressingOnlyWhenWorthIt(RouteTable::Handler handler)
{
    return [handler = std::move(handler)](const httplib::Request& request,
                                          httplib::Response& response) {
        handler(request, response);
        if (response.body.size() < kCompressionThreshold)
            const_cast<httplib::Request&>(request).headers.erase("Accept-Encoding");
    };
}

} // namespace

bool RouteTable::addGroup(GroupFn group)
{
    auto& g = groups();
    std::lock_guard lock(g.mutex);
    g.list.push_back(group);
    return true;
}

RouteTable RouteTable::fromGroups()
{
    std::vector<GroupFn> list;
    {
        auto& g = groups();
        std::lock_guard lock(g.mutex);
        list = g.list;
    }
    RouteTable table;
    for (auto* group : list)
        group(table);
    return table;
}

void RouteTable::add(Method method, std::string pattern, Handler handler)
{
    routes_.push_back(Route{method, std::move(pattern), std::move(handler)});
}

void RouteTable::installOn(httplib::Server& server) const
{
    for (const auto& route : routes_) {
        auto handler = compressingOnlyWhenWorthIt(route.handler);
        switch (route.method) {
        case Method::Get:
            server.Get(route.pattern, std::move(handler));
            break;
        case Method::Post:
            server.Post(route.pattern, std::move(handler));
            break;
        case Method::Put:
            server.Put(route.pattern, std::move(handler));
            break;
        case Method::Patch:
            server.Patch(route.pattern, std::move(handler));
            break;
        case Method::Delete:
            server.Delete(route.pattern, std::move(handler));
            break;
        }
    }
}

} // namespace vellumora::core::http
