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
        switch (route.method) {
        case Method::Get:
            server.Get(route.pattern, route.handler);
            break;
        case Method::Post:
            server.Post(route.pattern, route.handler);
            break;
        case Method::Put:
            server.Put(route.pattern, route.handler);
            break;
        case Method::Patch:
            server.Patch(route.pattern, route.handler);
            break;
        case Method::Delete:
            server.Delete(route.pattern, route.handler);
            break;
        }
    }
}

} // namespace vellumora::core::http
