#pragma once

#include "core/devices/local_installation.h"
#include "core/devices/pairing_protocol.h"
#include "core/devices/sync_signature.h"
#include "protocol/records/device_records.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vellumora::core::devices {

// Copying this library onto another installation over a pairing made for it
// (PairingPurpose::clone), once both users compared the check code and confirmed.
//
// The target asks the source's device listener, signed with its key under the device scheme with
// the context kContext (devices/sync_signature.h), with an empty body:
//   POST kPath
// The source serves only a confirmed device paired for a copy, and once: the answer is the
// library's UUID and its catalogue document (transfer/catalogue_export.h) in pieces, each sealed
// between the two keys and the whole signed (copy_pieces.h), after which the source forgets the
// device. Its refusals are signed as every answer of the listener. Nothing of the library, its
// UUID included, crosses in clear, and only the key the target paired with can have sealed and
// signed it.
//
// The target opens each piece as it arrives and holds the copy in memory (fetch) once its end
// proved it whole, until its application took the library UUID over, then adds the copy's rows
// of every synced table under their identities (cloned_rows.h), makes the library's identity and
// forgets the source, in one transaction (commit): a failure anywhere leaves its library and
// identity as they were.
class LibraryClone
{
public:
    static constexpr std::string_view kContext = "vellumora-clone";
    static constexpr const char* kPath = "/api/devices/clone";
    // The export of a large library (the local API's and the application's bound for a copy).
    static constexpr std::size_t kMaxCopyBytes = 512u * 1024u * 1024u;
    // A fetched copy not committed within this time is dropped.
    static constexpr std::chrono::minutes kStagedFor{10};

    struct Committed
    {
        std::string libraryUuid;
        std::int64_t books = 0;
        std::int64_t contacts = 0;
    };

    explicit LibraryClone(LocalInstallation installation) : installation_(std::move(installation))
    {
    }

    struct Served
    {
        std::string libraryUuid;
        std::string document;
    };
    // The source's side: what the listener answers `caller` (a confirmed device paired for a
    // copy, its request checked already), to be sent in pieces. The device is forgotten once
    // served.
    Served serve(const protocol::CoreLinkedDevice& caller) const;

    // The target's side: pulls the copy from the source `deviceId` (a confirmed device paired
    // for a copy) at `peerUrl`, or where the pairing reached it, and holds it. Answers the
    // copied library's UUID. Throws PairingError: 404 for no such device, 409 for one not
    // confirmed, 502 when the source cannot be reached, refuses, or answers anything that is
    // not sealed and signed by the key paired with.
    std::string fetch(std::int32_t deviceId, const std::optional<std::string>& peerUrl = {});
    // Adds the held copy of `deviceId`, whose library UUID must be `libraryUuid` (what the
    // application took over), and makes this library's identity under it, in one transaction;
    // the copy is dropped either way. Throws PairingError 409 when no copy is held or the UUID
    // differs, 400 when the copy's document is refused, CoreError when the identity cannot be
    // made (nothing is changed in any case).
    Committed commit(std::int32_t deviceId, const std::string& libraryUuid);
    // Drops a held copy and the pairing it came through.
    void discard(std::int32_t deviceId);

    // Tests: holds `document` as the copy of `deviceId`, as a fetch would.
    static void holdForTests(std::int32_t deviceId, std::string libraryUuid, std::string document);

private:
    LocalInstallation installation_;
};

} // namespace vellumora::core::devices
