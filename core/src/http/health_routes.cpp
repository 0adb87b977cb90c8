// GET /api/health: the application's health check before it reuses the server or restarts it.

#include "core/base/json_reply.h"
#include "core/http/route_table.h"

VL_HTTP_ROUTES(health)
{
    routes.get("/api/health", [](const httplib::Request&, httplib::Response& response) {
        vellumora::core::http::replyJson(response, 200, {{"status", "ok"}});
    });
}
