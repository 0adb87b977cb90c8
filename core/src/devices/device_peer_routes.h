#pragma once

#include "core/base/httplib_config.h"
#include "core/devices/local_installation.h"
#include "core/devices/pairing_purpose.h"
#include "core/devices/pairing_responder.h"
#include "protocol/records/device_records.h"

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
//                                  check code of both keys and both nonces. A source address or
//                                  a joining key past its wrong codes is answered 429 with
//                                  Retry-After (devices/pairing_attempts.h); the offers stay live.
//   POST /api/devices/sync         a sync exchange (devices/sync_exchange.h), sealed for us and
//                                  signed by a confirmed linked device
//                                  (devices/sync_signature.h); the answer is sealed for it and
//                                  signed. 403 for a device not confirmed yet, 400 "sealed body
//                                  required" for a body that does not open.
//   POST /api/devices/clone        the copy of this library for a confirmed device paired for
//                                  it, signed and sealed the same way (devices/library_clone.h).
//   POST /api/devices/archive      a piece of an encrypted archive of a confirmed linked device's
//                                  library, signed and sealed the same way; kept whole as that
//                                  device's latest archive (devices/device_archives.h).
class DevicePeerRoutes
{
public:
    explicit DevicePeerRoutes(InstallationProvider provider) : provider_(std::move(provider)) {}

    void installOn(httplib::Server& server);

    using PairingStep = std::function<PairingResponder::Answer(const PairingResponder&)>;
    void pairingStep(httplib::Response& response, const PairingStep& step) const;
    void sync(const httplib::Request& request, httplib::Response& response);
    void clone(const httplib::Request& request, httplib::Response& response);
    void archive(const httplib::Request& request, httplib::Response& response);

private:
    struct SignedAnswer
    {
        int status = 200;
        std::string body;
        bool sealed = false;
        // An answer that signs itself as it is streamed (in place of `body`): given the
        // signature of the request it answers and the answer's time.
        std::function<void(httplib::Response& response, const std::string& requestSignature,
                           const std::string& answeredAt)>
            stream;
    };
    using SignedHandler = std::function<SignedAnswer(const LocalInstallation& installation,
                                                     const protocol::CoreLinkedDevice& caller)>;
    // A request signed by a device of `purpose` under `context`: the checks every such request
    // passes (signature, time, replay, confirmation) before `handle` answers it; every answer
    // is signed.
    void signedCall(const httplib::Request& request, httplib::Response& response,
                    PairingPurpose purpose, std::string_view context, const SignedHandler& handle);

    InstallationProvider provider_;
};

} // namespace vellumora::core::devices
