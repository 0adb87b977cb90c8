/*
 * Translates the exceptions of peer calls into HttpFailure inside the work given to answer, which
 * then writes the error reply.
 */
#include "core/http/peers/peer_call_answer.h"

#include "core/http/request_body.h"
#include "core/peers/peer_client.h"
#include "core/peers/peer_requests.h"

namespace vellumora::core::http {

void answerPeerCall(httplib::Response& response, const std::function<void()>& work)
{
    answer(response, [&] {
        try {
            work();
        } catch (const peers::PeerCallError& e) {
            // Only 403 keeps its status; a peer error carrying 404, say, becomes 502.
            throw HttpFailure(e.status == 403 ? 403 : 502, e.what());
        } catch (const peers::PeerRequests::NoAvailableCopy& e) {
            throw HttpFailure::conflict(e.what());
        }
    });
}

} // namespace vellumora::core::http
