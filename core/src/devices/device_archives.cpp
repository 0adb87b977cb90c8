#include "core/devices/device_archives.h"

#include "core/backup/backup_restorer.h"
#include "core/backup/file_ops.h"
#include "core/backup/free_space.h"
#include "core/base/bounded_answer.h"
#include "core/base/httplib_config.h"
#include "core/devices/linked_device_repository.h"
#include "core/devices/pairing_protocol.h"
#include "core/devices/signature_headers.h"
#include "core/devices/sync/device_sync_client.h"
#include "core/devices/sync_signature.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>

namespace vellumora::core::devices {

namespace {

using ArchiveJson = nlohmann::ordered_json;

constexpr int kArchiveBadGateway = 502;
constexpr std::size_t kMaxArchiveAnswerBytes = 64u * 1024u;
constexpr auto kPieceDeadline = std::chrono::seconds(60);
constexpr const char* kArchiveName = "archive.vlbackup";
constexpr const char* kArchiveFacts = "archive.json";
constexpr const char* kIncomingName = "incoming.part";
constexpr const char* kIncomingFacts = "incoming.json";

// Pieces of one device are taken one at a time; another device's pieces do not wait for them
// (a large archive's digest takes a while to check).
std::mutex& archiveReceiveMutex(const std::filesystem::path& deviceFolder)
{
    static std::mutex guard;
    static std::map<std::filesystem::path, std::unique_ptr<std::mutex>> perDevice;
    std::lock_guard lock(guard);
    auto& mutex = perDevice[deviceFolder];
    if (!mutex)
        mutex = std::make_unique<std::mutex>();
    return *mutex;
}

std::pair<int, std::string> archiveRefusal(int status, const std::string& reason)
{
    return {status, ArchiveJson{{"error", reason}}.dump()};
}

bool isArchiveDigest(const std::string& text)
{
    return text.size() == 64 && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

// What was written beside an archive; an empty object when nothing (usable) was.
ArchiveJson readArchiveFacts(const std::filesystem::path& file)
{
    std::ifstream in(file);
    auto facts = in ? ArchiveJson::parse(in, nullptr, false) : ArchiveJson::object();
    return facts.is_object() ? facts : ArchiveJson::object();
}

// Removes what came so far of an archive on its way into `deviceFolder`.
void dropIncomingOf(const std::filesystem::path& deviceFolder)
{
    std::error_code ignored;
    std::filesystem::remove(deviceFolder / kIncomingName, ignored);
    std::filesystem::remove(deviceFolder / kIncomingFacts, ignored);
}

void writeArchiveFacts(const std::filesystem::path& file, const ArchiveJson& facts)
{
    const auto temporary = std::filesystem::path(file).concat(".tmp");
    {
        std::ofstream out(temporary, std::ios::trunc);
        out << facts.dump();
        if (!out.flush())
            throw CoreError("Cannot write " + temporary.string());
    }
    std::filesystem::rename(temporary, file);
}

} // namespace

std::filesystem::path DeviceArchives::folder() const
{
    return installation_.database->file().parent_path() / "linked_device_archives";
}

void DeviceArchives::dropUnfinished() const
{
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder(), error), end; !error && it != end;
         it.increment(error))
        dropIncomingOf(it->path());
}

DeviceArchives::Sent DeviceArchives::send(std::int32_t deviceId,
                                          const std::filesystem::path& archive,
                                          const std::vector<std::string>& peerUrls)
{
    const auto device = DeviceSyncClient::confirmedDevice(installation_, deviceId);
    // Only an archive of this library leaves, whatever path the caller names.
    std::error_code error;
    const auto size = std::filesystem::is_regular_file(archive, error)
                          ? std::filesystem::file_size(archive, error)
                          : 0;
    if (error || size == 0)
        throw DeviceSyncError(400, "No archive at " + archive.string());
    if (size > kMaxArchiveBytes)
        throw DeviceSyncError(400, "The archive is larger than " +
                                       std::to_string(kMaxArchiveBytes) + " bytes");
    std::string archiveLibrary;
    try {
        archiveLibrary = backup::readManifest(archive).libraryUuid;
    } catch (const std::exception&) {
        throw DeviceSyncError(400, archive.string() + " is no archive of a library");
    }
    if (archiveLibrary != installation_.keys->identity().libraryUuid)
        throw DeviceSyncError(400, archive.string() + " is an archive of another library");
    const auto digest = backup::sha256OfFile(archive);

    const auto candidates = DeviceSyncClient::addressesFor(device, peerUrls);

    const auto keys = installation_.keys->unlock();
    // One piece to `base`; the device's answer, opened.
    const auto post = [&](const std::string& base, std::uint64_t offset,
                          const std::string& piece) -> ArchiveJson {
        const auto sealed =
            keys.seal(device.x25519PublicKey,
                      ArchiveJson{{"size", size}, {"offset", offset}, {"sha256", digest}}.dump() +
                          "\n" + piece);
        const auto signedHeaders =
            SyncSignature::signRequest(keys, "POST", kPath, device.ed25519PublicKey, sealed,
                                       SyncSignature::unixNow(), kContext);
        httplib::Client client(base);
        if (!client.is_valid())
            throw DeviceSyncError(400, "The device address cannot be used: " + base);
        client.set_connection_timeout(std::chrono::seconds(5));
        client.set_read_timeout(std::chrono::seconds(30));
        client.set_write_timeout(std::chrono::seconds(30));
        client.set_keep_alive(false);
        const auto answer = boundedPost(client, kPath, signatureHeaders(signedHeaders), sealed,
                                        PairingProtocol::kSealedContentType, kMaxArchiveAnswerBytes,
                                        answerDeadline(kPieceDeadline));
        if (!answer.ok())
            throw DeviceSyncError(kArchiveBadGateway, "The device \"" + device.name +
                                                          "\" cannot be reached at " + base);
        const auto& response = *answer.result;
        if (!SyncSignature::verifyResponse(
                device.ed25519PublicKey, signedHeaders.signature, response.status,
                response.get_header_value(SyncSignature::kTimestampHeader), answer.body,
                response.get_header_value(SyncSignature::kSignatureHeader), kContext))
            throw DeviceSyncError(kArchiveBadGateway,
                                  "The answer from " + base +
                                      " has a bad signature: it is not the device \"" +
                                      device.name + "\"");
        if (response.status != 200)
            throw DeviceSyncError(kArchiveBadGateway, "The device \"" + device.name +
                                                          "\" refused the archive (" +
                                                          std::to_string(response.status) +
                                                          "): " + refusalReason(answer.body));
        const auto plain = keys.open(device.x25519PublicKey, answer.body);
        auto json = plain ? ArchiveJson::parse(*plain, nullptr, false) : ArchiveJson();
        if (!json.is_object() || !json.contains("received") ||
            !json["received"].is_number_unsigned())
            throw DeviceSyncError(kArchiveBadGateway,
                                  "The answer of the device \"" + device.name + "\" is not usable");
        return json;
    };

    std::ifstream in(archive, std::ios::binary);
    std::string piece(static_cast<std::size_t>(std::min<std::uint64_t>(size, pieceBytes_)), '\0');
    in.read(piece.data(), static_cast<std::streamsize>(piece.size()));
    if (!in)
        throw DeviceSyncError(400, "Cannot read " + archive.string());

    // The first piece goes to each address in turn until a device that proves it is ours takes
    // it: sealed for its key, it tells another installation at a stale address nothing.
    std::string base;
    ArchiveJson answer;
    for (const auto& candidate : candidates) {
        try {
            answer = post(candidate, 0, piece);
            base = candidate;
            break;
        } catch (const DeviceSyncError&) {
            if (&candidate == &candidates.back())
                throw;
        }
    }
    std::uint64_t sent = piece.size();
    while (sent < size) {
        if (answer["received"].get<std::uint64_t>() != sent)
            throw DeviceSyncError(kArchiveBadGateway,
                                  "The device \"" + device.name + "\" lost part of the archive");
        piece.resize(static_cast<std::size_t>(std::min<std::uint64_t>(size - sent, pieceBytes_)));
        in.read(piece.data(), static_cast<std::streamsize>(piece.size()));
        if (!in)
            throw DeviceSyncError(400, "Cannot read " + archive.string());
        answer = post(base, sent, piece);
        sent += piece.size();
    }
    if (!answer.value("complete", false))
        throw DeviceSyncError(kArchiveBadGateway,
                              "The device \"" + device.name + "\" did not keep the archive");
    LinkedDeviceRepository(*installation_.database).setProvenAddress(deviceId, base);
    return {size, base};
}

std::pair<int, std::string> DeviceArchives::receive(const protocol::CoreLinkedDevice& caller,
                                                    std::string_view plain) const
{
    const auto newline = plain.find('\n');
    const auto header = newline == std::string_view::npos
                            ? ArchiveJson()
                            : ArchiveJson::parse(plain.substr(0, newline), nullptr, false);
    if (!header.is_object() || !header.contains("size") || !header["size"].is_number_unsigned() ||
        !header.contains("offset") || !header["offset"].is_number_unsigned() ||
        !header.contains("sha256") || !header["sha256"].is_string())
        return archiveRefusal(400, "A piece of an archive carries its size, offset and sha256");
    const auto size = header["size"].get<std::uint64_t>();
    const auto offset = header["offset"].get<std::uint64_t>();
    const auto digest = header["sha256"].get<std::string>();
    const auto piece = plain.substr(newline + 1);
    if (!isArchiveDigest(digest))
        return archiveRefusal(400, "\"sha256\" must be 64 lower-case hexadecimal digits");
    if (size == 0 || size > kMaxArchiveBytes)
        return archiveRefusal(413, "An archive is taken up to " + std::to_string(kMaxArchiveBytes) +
                                       " bytes");
    if (piece.empty() || offset >= size || piece.size() > size - offset)
        return archiveRefusal(400, "The piece lies outside the archive");

    const auto dir = folder() / std::to_string(caller.id);
    std::lock_guard lock(archiveReceiveMutex(dir));
    // Nothing half-written stays behind a failure: the sender starts again from the first piece.
    try {
        return receivePiece(caller, dir, size, offset, digest, piece);
    } catch (...) {
        dropIncomingOf(dir);
        throw;
    }
}

std::pair<int, std::string> DeviceArchives::receivePiece(const protocol::CoreLinkedDevice& caller,
                                                         const std::filesystem::path& dir,
                                                         std::uint64_t size, std::uint64_t offset,
                                                         const std::string& digest,
                                                         std::string_view piece) const
{
    const auto incoming = dir / kIncomingName;
    const auto incomingFacts = dir / kIncomingFacts;
    std::error_code error;
    const auto dropIncoming = [&] { dropIncomingOf(dir); };
    std::filesystem::create_directories(dir, error);
    // The rest of the archive must fit with room to spare, as for the backups: asked before
    // anything of this piece is written.
    if (!backup::hasRoomFor(dir, size - offset)) {
        dropIncoming();
        return archiveRefusal(507, "There is not enough free space here for the archive: it "
                                   "needs " +
                                       std::to_string(size - offset) +
                                       " bytes more and 1 GiB to spare");
    }
    if (offset == 0) {
        std::filesystem::remove(incoming, error);
        writeArchiveFacts(incomingFacts, ArchiveJson{{"size", size}, {"sha256", digest}});
    } else {
        const auto facts = readArchiveFacts(incomingFacts);
        const auto have = std::filesystem::exists(incoming, error)
                              ? std::filesystem::file_size(incoming, error)
                              : 0;
        if (facts.value("size", std::uint64_t{0}) != size ||
            facts.value("sha256", std::string()) != digest || have != offset) {
            dropIncoming();
            return archiveRefusal(409,
                                  "This piece does not follow what came of the archive: send it "
                                  "again from the start");
        }
    }
    {
        std::ofstream out(incoming, std::ios::binary | std::ios::app);
        out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
        if (!out.flush()) {
            out.close();
            dropIncoming();
            return archiveRefusal(507, "The archive cannot be written here");
        }
    }
    const auto received = offset + piece.size();
    if (received < size)
        return {200, ArchiveJson{{"received", received}, {"complete", false}}.dump()};

    if (backup::sha256OfFile(incoming) != digest) {
        dropIncoming();
        return archiveRefusal(400, "The archive arrived altered: send it again");
    }
    protocol::CoreBackupManifestPreview manifest;
    try {
        manifest = backup::readManifest(incoming);
    } catch (const std::exception&) {
        dropIncoming();
        return archiveRefusal(400, "What arrived is no archive of a library");
    }
    std::filesystem::rename(incoming, dir / kArchiveName);
    std::filesystem::remove(incomingFacts, error);
    writeArchiveFacts(dir / kArchiveFacts, ArchiveJson{{"device_name", caller.name},
                                                       {"bytes", size},
                                                       {"sha256", digest},
                                                       {"library_uuid", manifest.libraryUuid},
                                                       {"exported_at", manifest.exportedAt},
                                                       {"received_at", SyncSignature::unixNow()}});
    return {200, ArchiveJson{{"received", received}, {"complete", true}}.dump()};
}

std::vector<DeviceArchives::Held> DeviceArchives::held() const
{
    std::vector<Held> held;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder(), error)) {
        const auto name = entry.path().filename().string();
        if (!entry.is_directory() || name.empty() || name.size() > 10 ||
            !std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        // Read while no piece of that device is being taken.
        std::lock_guard lock(archiveReceiveMutex(entry.path()));
        const auto file = entry.path() / kArchiveName;
        const auto facts = readArchiveFacts(entry.path() / kArchiveFacts);
        if (facts.empty() || !std::filesystem::is_regular_file(file, error))
            continue;
        held.push_back(
            {static_cast<std::int32_t>(std::stoll(name)), facts.value("device_name", std::string()),
             file, facts.value("bytes", std::uint64_t{0}),
             facts.value("library_uuid", std::string()), facts.value("exported_at", std::string()),
             facts.value("received_at", std::int64_t{0})});
    }
    std::sort(held.begin(), held.end(),
              [](const Held& a, const Held& b) { return a.receivedAt > b.receivedAt; });
    return held;
}

} // namespace vellumora::core::devices
