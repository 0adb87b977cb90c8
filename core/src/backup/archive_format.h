#pragma once

// The ".vlbackup" container. Layout 2, all numbers little-endian:
//
//   "VLBACKUP"                      8 bytes
//   layout version                  u16 (2)
//   manifest room, manifest         u32, UTF-8 JSON padded with spaces to the room, in clear so it
//                                   can be read without the secret
//   key derivation                  u8 algorithm (1 = Argon2id 1.3), u64 opslimit, u64 memlimit,
//                                   16-byte salt
//   secretstream header             24 bytes (XChaCha20-Poly1305 secretstream)
//   messages                        u32 length + ciphertext, until the one tagged FINAL, which
//                                   ends the file; the length's top bit marks that last message
//
// The last message carries every byte before the messages (magic, manifest, derivation
// parameters, stream header) as additional data, so the manifest can be completed after the data
// went through (its database digest is taken while the database is encrypted) and is still
// checked; the stream chains each message to the previous one: a wrong secret, a changed byte
// anywhere, a dropped, reordered or truncated message, or bytes after the end all fail the check.
// The decrypted stream is a sequence of entries (kind u8, name u32+UTF-8, size u64, data) closed
// by an End entry.

#include "core/backup/file_ops.h"
#include "core/base/core_error.h"
#include "core/crypto/secret_bytes.h"

#include <sodium.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <vector>

namespace vellumora::core::backup {

inline constexpr const char* kArchiveFormatVersion = "2";

enum class EntryKind : std::uint8_t {
    End = 0,
    Database = 1,
    Cover = 2,
    Prefs = 3,
    IdentityKey = 4,
};

// The archive is not what its writer wrote (or not an archive at all); restore reports these as
// "bad signature".
class ArchiveDamaged : public CoreError
{
public:
    using CoreError::CoreError;
};

// The key of a new archive with the salt and costs it was derived with. Deriving it is the
// slowest step of a small backup, so the writer can do it while the database is copied.
struct ArchiveKey
{
    std::uint8_t salt[crypto_pwhash_SALTBYTES]{};
    std::uint64_t opslimit = 0;
    std::uint64_t memlimit = 0;
    crypto::SecretBytes key{crypto_secretstream_xchacha20poly1305_KEYBYTES};
};

// Argon2id with a fresh salt and the interactive limits (64 MiB, 2 passes): a backup runs in the
// background and a restore waits on it, so the derivation stays well under a second.
ArchiveKey deriveArchiveKey(const std::uint8_t* secret, std::size_t secretSize);

struct ArchiveWriterOptions
{
    std::size_t chunkSize = 1 << 20;
    // Called after each message reached the file with the bytes written so far (tests stop the
    // writer there to play a crash).
    std::function<void(std::uint64_t)> afterMessage;
};

// Writes an archive under a temporary name beside `target`; commit() renames it into place. A
// writer destroyed before commit() removes its temporary file, so a failed write never leaves
// anything under the final name (and a crash leaves only the temporary file). The manifest given
// at the start reserves its room; commit() may replace it with a final one that fits that room.
class ArchiveWriter
{
public:
    ArchiveWriter(std::filesystem::path target, const std::string& manifestJson,
                  const ArchiveKey& key, ArchiveWriterOptions options = {});
    ~ArchiveWriter();
    ArchiveWriter(const ArchiveWriter&) = delete;
    ArchiveWriter& operator=(const ArchiveWriter&) = delete;

    void addBytes(EntryKind kind, const std::string& name, const std::uint8_t* data,
                  std::size_t size);
    // Streams a file; it must keep the size it had when the entry began. `digest`, when given,
    // takes the file's bytes as they go by.
    void addFile(EntryKind kind, const std::string& name, const std::filesystem::path& file,
                 Sha256* digest = nullptr);
    // Ends the stream, puts the file on disk and renames it to the target; answers its size.
    // `finalManifestJson` replaces the manifest; it must fit the room of the first one.
    std::uint64_t commit(const std::optional<std::string>& finalManifestJson = std::nullopt);

private:
    void beginEntry(EntryKind kind, const std::string& name, std::uint64_t size);
    void put(const void* data, std::size_t size);
    void pushMessage(unsigned char tag);

    std::filesystem::path target_;
    std::filesystem::path part_;
    ArchiveWriterOptions options_;
    std::unique_ptr<OutputFile> out_;
    crypto_secretstream_xchacha20poly1305_state state_{};
    std::vector<std::uint8_t> header_; // additional data of the last message
    std::size_t manifestAt_ = 0;
    std::size_t manifestRoom_ = 0;
    // Waits for the message being written; throws what writing it threw.
    void finishWrite();

    std::vector<std::uint8_t> plain_;
    // A message as it goes to the file (its length, then its ciphertext); the one before is
    // written on another thread while the next is encrypted.
    std::vector<std::uint8_t> frame_;
    std::vector<std::uint8_t> writing_;
    std::future<void> written_;
    bool committed_ = false;
};

// Reads an archive: the manifest at once, the content after unlock().
class ArchiveReader
{
public:
    struct Entry
    {
        EntryKind kind = EntryKind::End;
        std::string name;
        std::uint64_t size = 0;
    };

    // Reads the clear part; throws ArchiveDamaged when the file is not an archive of a known
    // layout, CoreError when it cannot be opened.
    explicit ArchiveReader(const std::filesystem::path& file);
    ~ArchiveReader();
    ArchiveReader(const ArchiveReader&) = delete;
    ArchiveReader& operator=(const ArchiveReader&) = delete;

    const std::string& manifestJson() const { return manifest_; }

    // Derives the key and opens the first message; ArchiveDamaged ("bad signature") when the
    // secret is wrong. A changed clear part fails with the last message.
    void unlock(const std::uint8_t* secret, std::size_t secretSize);
    // The next entry; kind End once the archive is complete and checked to its last byte. The
    // data of the previous entry must have been read.
    Entry next();
    // Up to `size` bytes of the current entry's data; 0 at its end.
    std::size_t read(void* data, std::size_t size);

private:
    void fill(void* data, std::size_t size); // decrypted bytes, pulling messages as needed
    bool pullMessage();

    InputFile in_;
    std::string manifest_;
    std::vector<std::uint8_t> header_;
    std::uint64_t opslimit_ = 0;
    std::size_t memlimit_ = 0;
    std::uint8_t salt_[crypto_pwhash_SALTBYTES]{};
    std::uint8_t streamHeader_[crypto_secretstream_xchacha20poly1305_HEADERBYTES]{};
    crypto_secretstream_xchacha20poly1305_state state_{};
    std::vector<std::uint8_t> plain_;
    std::vector<std::uint8_t> cipher_;
    std::size_t plainPos_ = 0;
    bool unlocked_ = false;
    bool finalSeen_ = false;
    std::uint64_t entryLeft_ = 0;
};

} // namespace vellumora::core::backup
