/*
 * Carries one sealed document between two devices as a run of length-prefixed frames. The Writer
 * yields a frame for each call of next() and feeds the bytes of the head and document frames to a
 * running digest, which the last frame signs. The Reader mirrors it as a state machine: take()
 * cuts incoming bytes into frames, takeFrame() opens each one and moves the stage on from head to
 * document to end to whole, and refuse() ends it for good. The Reader needs setAnsweredAt() before
 * the end frame arrives, since that time is part of the signed message.
 */
#include "core/devices/sync/copy_pieces.h"

#include <nlohmann/json.hpp>
#include <sodium.h>

namespace vellumora::core::devices {

namespace {

constexpr std::size_t kLengthBytes = 4;
// What sealing adds to a plaintext, 24 bytes of nonce and 16 of MAC. Both length() and the size
// check in take() count on seal() adding exactly this much.
constexpr std::size_t kSealBytes = crypto_box_NONCEBYTES + crypto_box_MACBYTES;
constexpr std::size_t kSignatureBytes = crypto_sign_BYTES;
// A head names a UUID and a number: far less than this.
constexpr std::size_t kMaxHeadBytes = 4096;

// Big-endian, as lengthAt() reads it: a full piece sealed is 1048576 + 40 = 1048616 bytes, written
// as 00 10 00 28.
void appendLength(std::string& out, std::size_t size)
{
    const auto n = static_cast<std::uint32_t>(size);
    out.push_back(static_cast<char>(n >> 24));
    out.push_back(static_cast<char>(n >> 16));
    out.push_back(static_cast<char>(n >> 8));
    out.push_back(static_cast<char>(n));
}

std::size_t lengthAt(const std::string& bytes)
{
    // Through unsigned char first: where char is signed, a byte from 0x80 up would otherwise widen
    // to a huge value.
    const auto byte = [&](std::size_t i) {
        return static_cast<std::size_t>(static_cast<unsigned char>(bytes[i]));
    };
    return byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
}

} // namespace

// Writer and Reader each build this text for themselves, so a change to its order or separators
// makes every end frame fail to verify between differing builds.
std::string CopyPieces::pieceMessage(std::string_view context, std::string_view requestSignature,
                                     std::string_view answeredAt, std::string_view digestHex)
{
    std::string message(context);
    message.append("-pieces-v1\n");
    message.append(requestSignature).append("\n").append(answeredAt).append("\n");
    message.append(digestHex);
    return message;
}

// `head_` is declared before `document_` in the class and so initialised first; that is why
// document.size() is still read before the document is moved away.
CopyPieces::Writer::Writer(UnlockedDeviceKeys keys, std::span<const std::uint8_t> peerX25519,
                           const std::string& libraryUuid, std::string document,
                           std::string requestSignature, std::string answeredAt,
                           std::string_view context)
    : keys_(std::move(keys)), peer_(peerX25519.begin(), peerX25519.end()),
      head_(
          nlohmann::ordered_json{{"library_uuid", libraryUuid}, {"bytes", document.size()}}.dump()),
      document_(std::move(document)), requestSignature_(std::move(requestSignature)),
      answeredAt_(std::move(answeredAt)), context_(context)
{
}

CopyPieces::Writer::~Writer()
{
    sodium_memzero(document_.data(), document_.size());
}

// Must match what next() produces, byte for byte. A document of 2500000 bytes rounds up to 3
// pieces, so 5 frames with 44 bytes of length and seal each, plus the head, the document and the
// signature.
std::size_t CopyPieces::Writer::length() const
{
    const auto pieces = (document_.size() + kPieceBytes - 1) / kPieceBytes;
    return (pieces + 2) * (kLengthBytes + kSealBytes) + head_.size() + document_.size() +
           kSignatureBytes;
}

void CopyPieces::Writer::frame(std::string& out, std::string_view plain, bool counted)
{
    const auto sealed = keys_.seal(peer_, plain);
    // `out` may already hold earlier frames; only what is appended from here on, length included,
    // goes into the digest.
    const auto at = out.size();
    appendLength(out, sealed.size());
    out.append(sealed);
    if (counted)
        digest_.update(out.data() + at, out.size() - at);
}

// To be called until it answers false and not again: nothing notes that the end was made, and the
// digest is finished by then.
bool CopyPieces::Writer::next(std::string& out)
{
    if (!headSent_) {
        frame(out, head_, true);
        headSent_ = true;
        return true;
    }
    if (sent_ < document_.size()) {
        const auto piece = std::string_view(document_).substr(sent_, kPieceBytes);
        frame(out, piece, true);
        sent_ += piece.size();
        return true;
    }
    const auto signature =
        keys_.sign(pieceMessage(context_, requestSignature_, answeredAt_, digest_.finishHex()));
    frame(out, std::string_view(reinterpret_cast<const char*>(signature.data()), signature.size()),
          false);
    return false;
}

// `keys` is kept by reference, so it has to outlive the reader.
CopyPieces::Reader::Reader(const UnlockedDeviceKeys& keys, std::span<const std::uint8_t> peerX25519,
                           std::span<const std::uint8_t> peerEd25519, std::string requestSignature,
                           std::string_view context, std::size_t maxDocumentBytes)
    : keys_(keys), peerX_(peerX25519.begin(), peerX25519.end()),
      peerEd_(peerEd25519.begin(), peerEd25519.end()),
      requestSignature_(std::move(requestSignature)), context_(context),
      maxDocumentBytes_(maxDocumentBytes)
{
}

CopyPieces::Reader::~Reader()
{
    sodium_memzero(document_.data(), document_.size());
}

// Wipes the plaintext gathered so far before its memory is released, and returns false so that
// callers can return its result directly.
bool CopyPieces::Reader::refuse(std::string why)
{
    stage_ = Stage::refused;
    refusal_ = std::move(why);
    sodium_memzero(document_.data(), document_.size());
    std::string().swap(document_);
    return false;
}

bool CopyPieces::Reader::take(const char* data, std::size_t size)
{
    while (size > 0) {
        if (stage_ == Stage::refused)
            return false;
        if (stage_ == Stage::whole)
            return refuse("bytes follow its end");
        // Never reaches past the current length or body, so one chunk may hold part of a frame or
        // several. With a body of 140 bytes, a chunk of 200 is used as 4, 140, then 4 and 52 of
        // the next frame.
        const auto want = frame_.size() < kLengthBytes ? kLengthBytes - frame_.size()
                                                       : kLengthBytes + expected_ - frame_.size();
        const auto n = std::min(want, size);
        frame_.append(data, n);
        data += n;
        size -= n;
        if (frame_.size() == kLengthBytes) {
            expected_ = lengthAt(frame_);
            const auto most = stage_ == Stage::head  ? kMaxHeadBytes
                              : stage_ == Stage::end ? kSignatureBytes
                                                     : std::min(kPieceBytes, remaining_);
            // Checked before memory is reserved for the claimed length. The lower bound rules out
            // empty pieces, and the bound by `remaining_` keeps the subtraction in takeFrame()
            // from going below zero.
            if (expected_ <= kSealBytes || expected_ > kSealBytes + most)
                return refuse("a piece is not of a size it can have");
            frame_.reserve(kLengthBytes + expected_);
        } else if (frame_.size() == kLengthBytes + expected_ && !takeFrame()) {
            return false;
        }
    }
    return stage_ != Stage::refused;
}

bool CopyPieces::Reader::takeFrame()
{
    const std::string_view sealed = std::string_view(frame_).substr(kLengthBytes);
    auto plain = keys_.open(peerX_, sealed);
    if (!plain)
        return refuse("a piece has a bad signature: it was not sealed by the key paired with");
    if (stage_ != Stage::end)
        digest_.update(frame_.data(), frame_.size());
    // `sealed` points into `frame_`, so it is cleared only after opening and hashing. An empty
    // `frame_` makes take() read a length next.
    frame_.clear();
    switch (stage_) {
    case Stage::head: {
        // Parsed without exceptions: malformed text gives a discarded value, which is_object()
        // turns down.
        const auto head = nlohmann::ordered_json::parse(*plain, nullptr, false);
        if (!head.is_object() || !head.contains("library_uuid") ||
            !head["library_uuid"].is_string() ||
            head["library_uuid"].get_ref<const std::string&>().empty() || !head.contains("bytes") ||
            !head["bytes"].is_number_unsigned() || head["bytes"].get<std::uint64_t>() == 0)
            return refuse("it does not name its library");
        // Comes before the reserve below, which allocates whatever size the head names.
        if (head["bytes"].get<std::uint64_t>() > maxDocumentBytes_)
            return refuse("it is larger than " + std::to_string(maxDocumentBytes_) + " bytes");
        libraryUuid_ = head["library_uuid"].get<std::string>();
        remaining_ = head["bytes"].get<std::size_t>();
        document_.reserve(remaining_);
        stage_ = Stage::document;
        return true;
    }
    case Stage::document:
        document_.append(*plain);
        sodium_memzero(plain->data(), plain->size());
        remaining_ -= plain->size();
        if (remaining_ == 0)
            stage_ = Stage::end;
        return true;
    case Stage::end:
        // The digest is finished here over the same frames the Writer counted; the end frame
        // itself was left out above.
        if (plain->size() != kSignatureBytes ||
            !DeviceKeys::verify(
                peerEd_,
                pieceMessage(context_, requestSignature_, answeredAt_, digest_.finishHex()),
                std::span(reinterpret_cast<const std::uint8_t*>(plain->data()), plain->size())))
            return refuse("its pieces are not the ones its source signed");
        stage_ = Stage::whole;
        return true;
    default:
        return false;
    }
}

} // namespace vellumora::core::devices
