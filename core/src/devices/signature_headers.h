#pragma once

#include "core/base/httplib_config.h"
#include "core/devices/sync_signature.h"

namespace vellumora::core::devices {

// A signed request's headers as the HTTP request carries them.
inline httplib::Headers signatureHeaders(const SignedRequestHeaders& headers)
{
    return {{SyncSignature::kDeviceHeader, headers.device},
            {SyncSignature::kTimestampHeader, headers.timestamp},
            {SyncSignature::kNonceHeader, headers.nonce},
            {SyncSignature::kSignatureHeader, headers.signature}};
}

} // namespace vellumora::core::devices
