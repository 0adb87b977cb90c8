#include "support/local_api_server.h"

#include "core/http/local_server.h"

namespace vellumora::testing {

ApiReply httpRequest(const std::string& host, std::uint16_t port, const std::string& method,
                     const std::string& target, const std::string& body,
                     const httplib::Headers& headers)
{
    httplib::Client client(host, port);
    client.set_connection_timeout(5, 0);
    client.set_read_timeout(60, 0);
    httplib::Result result{nullptr, httplib::Error::Unknown};
    if (method == "GET")
        result = client.Get(target, headers);
    else if (method == "DELETE")
        result = body.empty() ? client.Delete(target, headers)
                              : client.Delete(target, headers, body, "application/json");
    else if (method == "POST")
        result = client.Post(target, headers, body, "application/json");
    else if (method == "PUT")
        result = client.Put(target, headers, body, "application/json");
    else if (method == "PATCH")
        result = client.Patch(target, headers, body, "application/json");
    ApiReply reply;
    if (!result)
        return reply;
    reply.status = result->status;
    reply.raw = result->body;
    reply.body = nlohmann::ordered_json::parse(result->body, nullptr, false);
    return reply;
}

void LocalApiServerFixture::SetUp()
{
    CoreFixture::SetUp();
    core::http::LocalServer::instance().setSettings(core::http::LocalServerSettings{});
    port = core.call<protocol::StartServer>(std::uint16_t{0});
}

void LocalApiServerFixture::TearDown()
{
    core::http::LocalServer::instance().stop();
    CoreFixture::TearDown();
}

} // namespace vellumora::testing
