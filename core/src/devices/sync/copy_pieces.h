#pragma once

#include "core/crypto/sha256.h"
#include "core/devices/device_keys.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vellumora::core::devices {

// A library's copy as it travels from the source to the target (library_clone.h): a run of
// frames, each a 4-byte big-endian length and a body sealed between the two keys
// (UnlockedDeviceKeys::seal), so that the target opens and checks each piece as it arrives
// while the source still seals the next:
//   the head: {"library_uuid": "…", "bytes": the catalogue document's length}
//   the document, kPieceBytes at a time;
//   the end: the source's signature of the answer (pieceMessage): the request it answers, the
//     answer's time and the SHA-256 of every frame before it, so that a frame left out, put
//     twice, moved or from another answer is refused.
// Nothing past the end is taken; a copy without its end is not whole.
class CopyPieces
{
public:
    static constexpr const char* kContentType = "application/x-vellumora-copy-pieces";
    static constexpr std::size_t kPieceBytes = 1u << 20;

    // The source's side: the frames of `document` for `peerX25519`, made one at a time.
    class Writer
    {
    public:
        Writer(UnlockedDeviceKeys keys, std::span<const std::uint8_t> peerX25519,
               const std::string& libraryUuid, std::string document, std::string requestSignature,
               std::string answeredAt, std::string_view context);
        ~Writer();
        Writer(const Writer&) = delete;
        Writer& operator=(const Writer&) = delete;

        // The length of the whole answer.
        std::size_t length() const;
        // Appends the next frame; false once the end was appended.
        bool next(std::string& out);

    private:
        void frame(std::string& out, std::string_view plain, bool counted);

        UnlockedDeviceKeys keys_;
        std::vector<std::uint8_t> peer_;
        std::string head_;
        std::string document_;
        std::string requestSignature_;
        std::string answeredAt_;
        std::string context_;
        std::size_t sent_ = 0;
        bool headSent_ = false;
        crypto::Sha256 digest_;
    };

    // The target's side: takes the answer as it arrives, and keeps the document once the end
    // proved it whole.
    class Reader
    {
    public:
        Reader(const UnlockedDeviceKeys& keys, std::span<const std::uint8_t> peerX25519,
               std::span<const std::uint8_t> peerEd25519, std::string requestSignature,
               std::string_view context, std::size_t maxDocumentBytes);
        ~Reader();

        // The answer's time, from its header: the end's signature covers it.
        void setAnsweredAt(std::string answeredAt) { answeredAt_ = std::move(answeredAt); }
        // Takes the next bytes of the answer; false (with `refusal()`) for a frame that is not
        // the next frame of this copy.
        bool take(const char* data, std::size_t size);
        // Whether the end arrived and proved every frame before it.
        bool whole() const { return stage_ == Stage::whole; }
        const std::string& refusal() const { return refusal_; }
        const std::string& libraryUuid() const { return libraryUuid_; }
        // The document, once whole.
        std::string takeDocument() { return std::move(document_); }

    private:
        enum class Stage { head, document, end, whole, refused };
        bool refuse(std::string why);
        bool takeFrame();

        const UnlockedDeviceKeys& keys_;
        std::vector<std::uint8_t> peerX_;
        std::vector<std::uint8_t> peerEd_;
        std::string requestSignature_;
        std::string answeredAt_;
        std::string context_;
        std::size_t maxDocumentBytes_;
        Stage stage_ = Stage::head;
        std::string frame_; // the frame arriving, its length first
        std::size_t expected_ = 0;
        std::size_t remaining_ = 0;
        std::string libraryUuid_;
        std::string document_;
        std::string refusal_;
        crypto::Sha256 digest_;
    };

    // What the end signs.
    static std::string pieceMessage(std::string_view context, std::string_view requestSignature,
                                    std::string_view answeredAt, std::string_view digestHex);
};

} // namespace vellumora::core::devices
