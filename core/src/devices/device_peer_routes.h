#pragma once

#include "core/base/httplib_config.h"
#include "core/devices/local_installation.h"
#include "core/devices/pairing_responder.h"

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>

namespace vellumora::core::devices {

// The only routes other installations reach on the device listener:
//
//   GET  /api/devices/pair/hello, POST /api/devices/pair/accept, POST /api/devices/pair/reveal
//                                  the offering side of a pairing (devices/pairing_protocol.h):
//                                  a device that used a live offer is linked unconfirmed with the
//                                  check code of both keys and both nonces.
//   POST /api/devices/sync         a sync exchange (devices/sync_exchange.h), sealed for us and
//                                  signed by a confirmed linked device
//                                  (devices/sync_signature.h); the answer is sealed for it and
//                                  signed. 403 for a device not confirmed yet, 400 "sealed body
//                                  required" for a body that does not open.
//   POST /api/auth/pairing/verify  {"code"}: a live copy code (devices/clone_codes.h) answers
//                                  {"uuid", "export_token"} and is used up; 403 for any other.
//   GET  /api/export               the whole catalogue document, for "Authorization: Bearer"
//                                  and a verification's export token, once; 401 otherwise.
class DevicePeerRoutes
{
public:
    explicit DevicePeerRoutes(InstallationProvider provider) : provider_(std::move(provider)) {}

    void installOn(httplib::Server& server);

    using PairingStep = std::function<PairingResponder::Answer(const PairingResponder&)>;
    void pairingStep(httplib::Response& response, const PairingStep& step) const;
    void sync(const httplib::Request& request, httplib::Response& response);
    void verifyCloneCode(const httplib::Request& request, httplib::Response& response) const;
    void exportForClone(const httplib::Request& request, httplib::Response& response) const;

private:
    // False when this signature was already used while its timestamp is still acceptable.
    bool firstUse(const std::string& signature, std::int64_t now);

    InstallationProvider provider_;
    std::mutex seenMutex_;
    std::map<std::string, std::int64_t> seenUntil_;
};

} // namespace vellumora::core::devices
