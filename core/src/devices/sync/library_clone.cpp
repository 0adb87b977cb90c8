/*
 * Moves a whole library between two paired installations, with one side exporting and the other
 * fetching, holding and then committing. On the source, serve writes the catalogue document and
 * drops the pairing. On the target, fetch signs a request, checks the answer piece by piece and
 * parks the finished document in a process-wide store keyed by device id. A later commit takes it
 * out of that store and writes its rows, the new identity and the removal of the pairing in one
 * transaction, while discard gives the copy up. So commit only works after a fetch for the same
 * device id that has not yet expired.
 */
#include "core/devices/sync/library_clone.h"

#include "core/base/bounded_answer.h"
#include "core/base/httplib_config.h"
#include "core/crypto/identity_service.h"
#include "core/devices/linked_device_repository.h"
#include "core/devices/signature_headers.h"
#include "core/devices/sync/cloned_rows.h"
#include "core/devices/sync/copy_pieces.h"
#include "core/devices/sync/device_sync_client.h"
#include "core/transfer/catalogue_export.h"

#include <nlohmann/json.hpp>

#include <map>
#include <mutex>

namespace vellumora::core::devices {

namespace {

using OrderedJson = nlohmann::ordered_json;

// In fetch this stands for failures of the source or of the way to it; what is wrong on this side
// (unknown id, unconfirmed pairing, no usable address) gets a 4xx instead.
constexpr int kCloneBadGateway = 502;
// Bounds the whole exchange, while the 60 second read timeout in fetch bounds one silence: a
// source sending a little every 50 seconds never hits the read timeout but is still cut off here.
constexpr auto kCopyDeadline = std::chrono::minutes(10);
// A refusal says why in a sentence.
constexpr std::size_t kMaxRefusalBytes = 64 * 1024;

struct HeldCopy
{
    std::string libraryUuid;
    std::string document; // the catalogue document from `from` on
    // Must not exceed the document's size, since commit passes it to substr, which throws beyond
    // the end; 0 means the whole document.
    std::size_t from = 0;
    // On the steady clock, so setting the system time neither expires a copy early nor keeps it
    // longer.
    std::chrono::steady_clock::time_point until;
};

// The copies fetched and not committed yet, by the id of the device they came from. A copy is a
// whole library: few are held, and none for long.
class HeldCopies
{
public:
    // One store for the process, because fetch and commit may be called on different LibraryClone
    // objects.
    static HeldCopies& instance()
    {
        static HeldCopies copies;
        return copies;
    }

    void hold(std::int32_t deviceId, HeldCopy copy)
    {
        std::lock_guard lock(mutex_);
        dropStale();
        // A second fetch from the same device replaces the copy held before it and starts a new
        // time limit.
        copies_[deviceId] = std::move(copy);
    }

    // Moves the copy out and erases its entry, so of two commits racing for one device only one
    // gets it. The caller then works on it without the lock.
    std::optional<HeldCopy> take(std::int32_t deviceId)
    {
        std::lock_guard lock(mutex_);
        dropStale();
        const auto it = copies_.find(deviceId);
        if (it == copies_.end())
            return std::nullopt;
        auto copy = std::move(it->second);
        copies_.erase(it);
        return copy;
    }

private:
    // The caller must hold mutex_. Runs before each hold and take, so an expired copy is never
    // handed out: one held at 12:00 for ten minutes and asked for at 12:11 is gone, and commit
    // answers 409.
    void dropStale()
    {
        const auto now = std::chrono::steady_clock::now();
        std::erase_if(copies_, [now](const auto& entry) { return entry.second.until < now; });
    }

    std::mutex mutex_;
    std::map<std::int32_t, HeldCopy> copies_;
};

} // namespace

// The document is complete in memory before the device is removed, so an export that throws leaves
// the pairing in place and the target can ask again.
LibraryClone::Served LibraryClone::serve(const protocol::CoreLinkedDevice& caller) const
{
    auto& db = *installation_.database;
    Served served{installation_.requireKeys().identity().libraryUuid,
                  transfer::CatalogueExport::write(db)};
    // Served once: the pairing was for this copy.
    LinkedDeviceRepository(db).remove(caller.id);
    return served;
}

std::string LibraryClone::fetch(std::int32_t deviceId, const std::optional<std::string>& peerUrl)
{
    LinkedDeviceRepository devices(*installation_.database);
    const auto device = devices.find(deviceId, {}, PairingPurpose::clone);
    if (!device)
        throw PairingError(404, "No installation paired for a copy has the id " +
                                    std::to_string(deviceId));
    if (!device->confirmed)
        throw PairingError(409, "Compare the check code on both screens and confirm it first");
    const auto& keys = installation_.requireKeys();
    // The stored address is used only when the caller gives none.
    const auto base = peerUrl ? DeviceSyncClient::baseUrl(*peerUrl) : device->lastAddress;
    if (!base)
        throw PairingError(400, "No usable address is known for \"" + device->name + "\"");

    const auto unlocked = keys.unlock();
    // The signature covers these sealed bytes, so request.body has to be this same string.
    const std::string body = unlocked.seal(device->x25519PublicKey, "{}");
    const auto signedHeaders =
        SyncSignature::signRequest(unlocked, "POST", kPath, device->ed25519PublicKey, body,
                                   SyncSignature::unixNow(), kContext);
    httplib::Client client(*base);
    if (!client.is_valid())
        throw PairingError(400, "The address cannot be used: " + *base);
    client.set_connection_timeout(std::chrono::seconds(10));
    client.set_read_timeout(std::chrono::seconds(60));
    client.set_keep_alive(false);
    // The pieces are opened and checked as they arrive; a refusal is read whole, signed as
    // every answer of the listener.
    CopyPieces::Reader pieces(unlocked, device->x25519PublicKey, device->ed25519PublicKey,
                              signedHeaders.signature, kContext, kMaxCopyBytes);
    bool streamed = false;
    std::string refusal;
    httplib::Request request;
    request.method = "POST";
    request.path = kPath;
    request.headers = signatureHeaders(signedHeaders);
    request.headers.emplace("Content-Type", PairingProtocol::kSealedContentType);
    request.body = body;
    // Runs once the headers are in and before any of the body, so streamed is settled when the
    // first bytes reach content_receiver. Both callbacks capture locals by reference, which holds
    // because they run within boundedSend.
    request.response_handler = [&](const httplib::Response& response) {
        streamed = response.status == 200 &&
                   response.get_header_value("Content-Type") == CopyPieces::kContentType;
        pieces.setAnsweredAt(response.get_header_value(SyncSignature::kTimestampHeader));
        return true;
    };
    request.content_receiver = [&](const char* data, std::size_t size, std::uint64_t,
                                   std::uint64_t) {
        if (streamed)
            return pieces.take(data, size);
        if (refusal.size() + size > kMaxRefusalBytes)
            return false;
        refusal.append(data, size);
        return true;
    };
    // The limit on the raw body is 520 MiB, 8 MiB above the 512 MiB given to the reader, which
    // leaves room for what the pieces carry besides the document.
    auto answer = boundedSend(client, request, kMaxCopyBytes + kMaxCopyBytes / 64,
                              answerDeadline(kCopyDeadline));
    // The specific causes are tested before answer.result: a transfer stopped from this side also
    // ends as a failed request and would otherwise be reported as a source that cannot be reached.
    if (answer.tooLarge)
        throw PairingError(kCloneBadGateway, "The copy from " + *base + " is larger than " +
                                                 std::to_string(kMaxCopyBytes) + " bytes");
    if (answer.late)
        throw PairingError(kCloneBadGateway, "The copy from " + *base + " did not come in time");
    if (!pieces.refusal().empty())
        throw PairingError(kCloneBadGateway, "The copy from \"" + device->name +
                                                 "\" is refused: " + pieces.refusal());
    if (!answer.result)
        throw PairingError(kCloneBadGateway, "\"" + device->name + "\" cannot be reached at " +
                                                 *base + ": " +
                                                 httplib::to_string(answer.result.error()));
    const auto& response = *answer.result;
    // Anything but a 200 with the pieces' content type ends here, even a 200 of another type. The
    // signature is checked before the refusal's text is quoted, so the reason shown comes from the
    // paired device.
    if (!streamed) {
        if (!SyncSignature::verifyResponse(
                device->ed25519PublicKey, signedHeaders.signature, response.status,
                response.get_header_value(SyncSignature::kTimestampHeader), refusal,
                response.get_header_value(SyncSignature::kSignatureHeader), kContext))
            throw PairingError(kCloneBadGateway, "The answer from " + *base +
                                                     " has a bad signature: it is not \"" +
                                                     device->name + "\"");
        throw PairingError(kCloneBadGateway, "\"" + device->name + "\" refused the copy (" +
                                                 std::to_string(response.status) +
                                                 "): " + refusalReason(refusal));
    }
    // A connection that closes early can still look like a finished answer; without this check a
    // truncated library would be held.
    if (!pieces.whole())
        throw PairingError(kCloneBadGateway, "The copy from \"" + device->name +
                                                 "\" ended before its end: it is not whole");
    const auto libraryUuid = pieces.libraryUuid();
    HeldCopies::instance().hold(deviceId, {libraryUuid, pieces.takeDocument(), 0,
                                           std::chrono::steady_clock::now() + kStagedFor});
    return libraryUuid;
}

// The copy leaves the store before anything is checked, so a wrong UUID or a failed write uses it
// up and the next commit answers 409.
LibraryClone::Committed LibraryClone::commit(std::int32_t deviceId, const std::string& libraryUuid)
{
    auto copy = HeldCopies::instance().take(deviceId);
    if (!copy)
        throw PairingError(409, "No copy is held for the installation " + std::to_string(deviceId) +
                                    ": fetch it first");
    if (copy->libraryUuid != libraryUuid)
        throw PairingError(409, "The copy is of another library than " + libraryUuid);
    const auto& keys = installation_.requireKeys();
    crypto::IdentityService identities(*installation_.database, keys.keyFile());
    Committed committed{libraryUuid};
    try {
        // A whole library in one transaction: committed without copying the log into the file
        // there and then (the core does that right after, on a thread of its own).
        installation_.database->writeBulk([&](SQLite::Database& connection) {
            // The string_view avoids a second copy of a document that may be hundreds of
            // megabytes. A count missing for either table makes at() throw, which abandons the
            // transaction.
            const auto counts =
                ClonedRows::take(connection, std::string_view(copy->document).substr(copy->from));
            committed.books = counts.at("books");
            committed.contacts = counts.at("contacts");
            // The copy speaks for its library with keys of its own, made here: secret keys never
            // travel.
            bool created = false;
            identities.loadOrCreateIn(connection, libraryUuid, created);
            // Uses the transaction's own connection, so the pairing disappears only if the rows
            // and the identity are written too.
            LinkedDeviceRepository::remove(connection, deviceId);
        });
    } catch (const ClonedRows::Refused& e) {
        throw PairingError(400, std::string("The copy cannot be taken: ") + e.what());
    }
    sodium_memzero(copy->document.data(), copy->document.size());
    return committed;
}

void LibraryClone::discard(std::int32_t deviceId)
{
    // The returned copy is dropped at once; having none held is not an error, so this also cancels
    // a pairing that was never fetched from.
    HeldCopies::instance().take(deviceId);
    LinkedDeviceRepository(*installation_.database).remove(deviceId);
}

void LibraryClone::holdForTests(std::int32_t deviceId, std::string libraryUuid,
                                std::string document)
{
    HeldCopies::instance().hold(deviceId, {std::move(libraryUuid), std::move(document), 0,
                                           std::chrono::steady_clock::now() + kStagedFor});
}

} // namespace vellumora::core::devices
