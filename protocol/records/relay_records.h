#pragma once

#include "protocol/record.h"

namespace vellumora::protocol {

// This library's mailbox on a relay service.
VL_RECORD(CoreRelayConfig, (std::string, relayUrl), (std::string, mailboxUuid),
          (std::string, writeToken))

// The write token lets anyone deposit messages in this library's mailbox: never in a log.
inline bool isSecretField(const CoreRelayConfig*, std::string_view field)
{
    return field == "writeToken";
}

// Something arrived in this library's relay mailbox; subscribers reload what may have changed.
VL_RECORD(CoreNudgeEvent, (std::string, mailboxId), (std::string, source))

// The core's stored copy of a peer's catalogue changed. `peerLibraryUuid` may be empty.
VL_RECORD(CoreCatalogChangedEvent, (std::string, peerLibraryUuid), (std::int32_t, peerId),
          (bool, deltaApplied))

// The core's stored copy of a peer's public profile changed; `changed` names the fields.
VL_RECORD(CoreProfileChangedEvent, (std::int32_t, peerId), (std::vector<std::string>, changed))

} // namespace vellumora::protocol
