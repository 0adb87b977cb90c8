#pragma once

#include "core/devices/local_installation.h"
#include "protocol/records/device_records.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vellumora::core::devices {

// An encrypted archive of this library (backup/archive_format.h) handed to a linked device, and
// the archives linked devices handed to us.
//
// The sender posts the archive to the device's listener in pieces of at most kPieceBytes, each
// request signed with its key under the device scheme with the context kContext
// (devices/sync_signature.h) and its body sealed for the device's X25519 key alone:
//   POST kPath   {"size": total bytes, "offset": where this piece starts, "sha256": of the whole
//                 archive} "\n" the piece's bytes
// The device takes pieces only from a confirmed linked device, in order, and keeps the archive
// whole once the last piece came and the digest and the archive's own header check out: one
// archive per device, the latest, as a file of its own beside its library (never merged into
// it). Its signed and sealed answer holds {"received": bytes so far, "complete": bool}.
class DeviceArchives
{
public:
    static constexpr std::string_view kContext = "vellumora-archive";
    static constexpr const char* kPath = "/api/devices/archive";
    // Under the device listener's bound on a request body (device_peer_server.cpp).
    static constexpr std::size_t kPieceBytes = 8u * 1024u * 1024u;
    // A library with its covers; a larger file is not sent, nor taken.
    static constexpr std::uint64_t kMaxArchiveBytes = 4ull * 1024u * 1024u * 1024u;

    struct Sent
    {
        std::uint64_t bytes = 0;
        std::string address;
    };

    struct Held
    {
        std::int32_t deviceId = 0;
        std::string deviceName;
        std::filesystem::path file;
        std::uint64_t bytes = 0;
        std::string libraryUuid;
        std::string exportedAt;
        std::int64_t receivedAt = 0;
    };

    // `pieceBytes`: at most kPieceBytes (tests send small archives in many pieces).
    explicit DeviceArchives(LocalInstallation installation, std::size_t pieceBytes = kPieceBytes)
        : installation_(std::move(installation)), pieceBytes_(pieceBytes)
    {
    }

    // Sends `archive` (an encrypted archive of ours) to the confirmed linked device `deviceId`,
    // trying the addresses given in order and then the one the device last proved itself at.
    // Throws DeviceSyncError: 404 no such device, 409 not confirmed or no identity, 400 for a
    // file that is no archive or an unusable address, 502 when the device cannot be reached,
    // refuses, or answers anything not signed by the key it was linked with.
    Sent send(std::int32_t deviceId, const std::filesystem::path& archive,
              const std::vector<std::string>& peerUrls);

    // The device's side: a piece from `caller` (a confirmed linked device, its request checked
    // already), opened. The status and JSON answer to seal for it: 507 before anything is
    // written when the rest of the archive would leave less than 1 GiB free
    // (backup/free_space.h), or when a write fails. Whatever fails, the part received so far is
    // removed; pieces of different devices are taken side by side.
    std::pair<int, std::string> receive(const protocol::CoreLinkedDevice& caller,
                                        std::string_view plain) const;

    // Removes what came of archives that never arrived whole (the listener starts with none).
    void dropUnfinished() const;

    // The archives linked devices handed us, newest first (devices unlinked since included).
    std::vector<Held> held() const;

    // Where the archives of linked devices are kept: beside the library's file.
    std::filesystem::path folder() const;

private:
    std::pair<int, std::string> receivePiece(const protocol::CoreLinkedDevice& caller,
                                             const std::filesystem::path& dir, std::uint64_t size,
                                             std::uint64_t offset, const std::string& digest,
                                             std::string_view piece) const;

    LocalInstallation installation_;
    std::size_t pieceBytes_;
};

} // namespace vellumora::core::devices
