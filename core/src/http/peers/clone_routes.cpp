// Copying this library onto another installation, and taking a copy of another (local API,
// loopback only). Both sides pair first (devices/pairing_protocol.h) over an offer made for the
// copy; the copy then travels sealed over the pairing (devices/library_clone.h).
//
//   POST   /api/auth/pairing/code        {"uuid", "secret"?, "ip"?, "device_name"?}
//          → {"code", "expires_at"}: the source's offer for one copy (the device listener runs
//          while it waits). "secret" and "ip" are not used: the secret has always been the
//          library UUID, which discovery and invites make public.
//   POST   /api/devices/clone/<id>/fetch  {"peer_url"?} → {"library_uuid"}: the target pulls the
//          copy from the source it paired with and confirmed, and holds it
//   POST   /api/devices/clone/<id>/commit {"library_uuid"} → {"library_uuid", "books",
//          "contacts"}: adds the held copy and makes the library's identity, in one transaction,
//          and this installation speaks for that library from then on
//   DELETE /api/devices/clone/<id>        drops a held copy and the pairing it came through

#include "core/base/json_reply.h"
#include "core/core_context.h"
#include "core/devices/local_installation.h"
#include "core/devices/pairing_offers.h"
#include "core/devices/peer_listener_demand.h"
#include "core/devices/sync/library_clone.h"
#include "core/devices/sync_signature.h"
#include "core/http/request_body.h"
#include "core/http/route_table.h"
#include "core/store/sql/text_limits.h"

#include <iostream>

using Json = nlohmann::ordered_json;
using namespace vellumora::core;

namespace {

void issueCloneOffer(const httplib::Request& request, httplib::Response& response)
{
    http::answer(response, [&] {
        const auto body = http::RequestBody::parse(request);
        const auto uuid = body.requiredText("uuid");
        if (uuid.find_first_not_of(" \t\r\n") == std::string::npos)
            throw http::HttpFailure::badRequest("\"uuid\" must not be empty");
        auto& context = CoreContext::instance();
        // The installation that takes the copy pairs with our keys: make sure they exist.
        if (!context.identity()) {
            bool created = false;
            context.initIdentity(uuid, created);
        }
        std::string name = body.text("device_name").value_or("");
        if (name.empty())
            name = context.libraryName().value_or("Unknown Device");
        store::TextLimits::check("device_name", name);
        const auto now = devices::SyncSignature::unixNow();
        const auto offer = devices::PairingOffers(*context.database())
                               .create(name, uuid, now, devices::PairingPurpose::clone);
        try {
            devices::PeerListenerDemand::instance().reconcile();
        } catch (const std::exception& e) {
            std::clog << "Device listener: " << e.what() << std::endl;
        }
        http::replyJson(response, 200, Json{{"code", offer.code}, {"expires_at", offer.expiresAt}});
    });
}

std::int32_t cloneDeviceId(const httplib::Request& request)
{
    const auto id = std::stoll(request.matches[1].str());
    if (id > std::numeric_limits<std::int32_t>::max())
        throw http::HttpFailure::notFound("No installation paired for a copy has the id " +
                                          request.matches[1].str());
    return static_cast<std::int32_t>(id);
}

// Runs `work`, answering a refused step with its status and reason.
void cloneStep(httplib::Response& response, const std::function<void()>& work)
{
    http::answer(response, [&] {
        try {
            work();
        } catch (const devices::PairingError& e) {
            http::replyError(response, e.status(), e.what());
        }
    });
}

void fetchClone(const httplib::Request& request, httplib::Response& response)
{
    cloneStep(response, [&] {
        const auto body = request.body.empty() ? http::RequestBody(Json::object())
                                               : http::RequestBody::parse(request);
        const auto uuid = devices::LibraryClone(devices::LocalInstallation::current())
                              .fetch(cloneDeviceId(request), body.text("peer_url"));
        http::replyJson(response, 200, Json{{"library_uuid", uuid}});
    });
}

void commitClone(const httplib::Request& request, httplib::Response& response)
{
    cloneStep(response, [&] {
        const auto uuid = http::RequestBody::parse(request).requiredText("library_uuid");
        const auto committed = devices::LibraryClone(devices::LocalInstallation::current())
                                   .commit(cloneDeviceId(request), uuid);
        // From now on this installation speaks for the copied library.
        bool created = false;
        CoreContext::instance().initIdentity(committed.libraryUuid, created);
        http::replyJson(response, 200,
                        Json{{"library_uuid", committed.libraryUuid},
                             {"books", committed.books},
                             {"contacts", committed.contacts}});
    });
}

void discardClone(const httplib::Request& request, httplib::Response& response)
{
    cloneStep(response, [&] {
        devices::LibraryClone(devices::LocalInstallation::current())
            .discard(cloneDeviceId(request));
        http::replyJson(response, 200, Json{{"discarded", true}});
    });
}

} // namespace

VL_HTTP_ROUTES(clone)
{
    routes.post("/api/auth/pairing/code", issueCloneOffer);
    routes.post(R"(/api/devices/clone/(\d{1,10})/fetch)", fetchClone);
    routes.post(R"(/api/devices/clone/(\d{1,10})/commit)", commitClone);
    routes.del(R"(/api/devices/clone/(\d{1,10}))", discardClone);
}
