#include "core/store/schema/schema_steps.h"

namespace vellumora::core::store::schema {

// The nonces of the signed requests this installation took from linked devices and connected
// libraries, each until its clock window closed (devices/replay_guard.h): a request is taken
// once, whether or not the core restarted in between. Not user data: no watermark or log
// triggers.
std::string signedRequestNoncesStep()
{
    return R"SQL(
CREATE TABLE signed_request_nonces (
    context    TEXT NOT NULL,
    signer     TEXT NOT NULL,
    nonce      TEXT NOT NULL,
    expires_at INTEGER NOT NULL,
    PRIMARY KEY (context, signer, nonce)
) WITHOUT ROWID;
CREATE INDEX signed_request_nonces_by_expiry ON signed_request_nonces (expires_at);
)SQL";
}

} // namespace vellumora::core::store::schema
