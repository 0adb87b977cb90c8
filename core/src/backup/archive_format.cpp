/*
 * Writes and reads an encrypted backup container: a clear header, then length-prefixed
 * secretstream messages whose plaintext is a run of entries. In the writer, put and addFile fill
 * one chunk buffer, pushMessage encrypts it and hands it to a background write, and commit closes
 * the stream and renames the file. In the reader, the constructor parses the header, unlock
 * derives the key, and next and read draw on fill, which pulls messages as it needs them. Both
 * sides keep the header bytes, because the last message is authenticated together with them.
 */
#include "core/backup/archive_format.h"

#include "core/crypto/sodium_support.h"

#include <algorithm>
#include <cstring>
#include <future>

namespace vellumora::core::backup {

namespace {

constexpr char kMagic[8] = {'V', 'L', 'B', 'A', 'C', 'K', 'U', 'P'};
constexpr std::uint16_t kLayoutVersion = 2;
// Room left in the manifest beyond the first one given, for a final one that grew a little.
constexpr std::size_t kManifestSlack = 256;
// The top bit of a message length marks the last message (layout 2).
constexpr std::uint32_t kLastMessageFlag = 0x80000000u;
constexpr std::uint8_t kKdfArgon2id13 = 1;
constexpr std::uint32_t kMaxManifestBytes = 1 << 20;
// Checked on both sides, so the writer cannot produce a name that the reader refuses.
constexpr std::uint32_t kMaxNameBytes = 4096;
// Readers accept any writer chunk size up to this; a larger length can only be damage.
constexpr std::size_t kMaxChunkBytes = 16 << 20;
// What encryption adds to each message: one byte for the encrypted tag and 16 for the
// authenticator, 17 in all.
constexpr std::size_t kAbytes = crypto_secretstream_xchacha20poly1305_ABYTES;
// The length in front of each message.
constexpr std::size_t kFrameBytes = sizeof(std::uint32_t);
// Derivation costs an archive may ask for: at most what deriveArchiveKey writes, so that the
// clear header, read before anything is checked, cannot make a restore spend seconds and
// gigabytes on a tampered file.
constexpr std::uint64_t kMaxOpslimit = crypto_pwhash_OPSLIMIT_INTERACTIVE;
constexpr std::uint64_t kMaxMemlimit = crypto_pwhash_MEMLIMIT_INTERACTIVE;

// One text for both causes, since a failed authentication cannot tell a wrong key from changed
// bytes.
const char* const kBadSignature = "bad signature: the secret does not open this archive, or the "
                                  "archive was changed";

// The argument's type sets the width of the field, so it must be the type the reader takes back;
// that is why the manifest room, a size_t, is cast to 32 bits by its caller.
template <class T> void appendLE(std::vector<std::uint8_t>& out, T value)
{
    std::uint8_t bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    out.insert(out.end(), bytes, bytes + sizeof(T));
}

void deriveKey(crypto::SecretBytes& key, const std::uint8_t* secret, std::size_t secretSize,
               const std::uint8_t* salt, std::uint64_t opslimit, std::size_t memlimit)
{
    // Gives an empty secret a valid pointer to pass, whatever the caller's own pointer is.
    static const char empty = 0;
    const char* password = secretSize ? reinterpret_cast<const char*>(secret) : &empty;
    if (crypto_pwhash(key.data(), key.size(), password, secretSize, salt, opslimit, memlimit,
                      crypto_pwhash_ALG_ARGON2ID13) != 0)
        throw CoreError("Not enough memory to derive the archive key");
}

} // namespace

ArchiveKey deriveArchiveKey(const std::uint8_t* secret, std::size_t secretSize)
{
    crypto::ensureSodium();
    ArchiveKey key;
    key.opslimit = crypto_pwhash_OPSLIMIT_INTERACTIVE;
    key.memlimit = crypto_pwhash_MEMLIMIT_INTERACTIVE;
    // Must be filled before the derivation. A random salt gives the same secret a different key in
    // each archive; salt and costs are stored in the header so that unlock can repeat the
    // derivation.
    randombytes_buf(key.salt, sizeof key.salt);
    deriveKey(key.key, secret, secretSize, key.salt, key.opslimit,
              static_cast<std::size_t>(key.memlimit));
    return key;
}

// ---------------------------------------------------------------------------------------- writer

ArchiveWriter::ArchiveWriter(std::filesystem::path target, const std::string& manifestJson,
                             const ArchiveKey& key, ArchiveWriterOptions options)
    : target_(std::move(target)), options_(std::move(options))
{
    crypto::ensureSodium();
    // The upper bound is the one the reader enforces on message lengths; with a chunk size of
    // zero, put would never take a byte and never end.
    if (options_.chunkSize == 0 || options_.chunkSize > kMaxChunkBytes)
        throw CoreError("Invalid archive chunk size");
    // The room, not the manifest's own length, goes into the header: a manifest of 1000 bytes gets
    // a room of 1256, and the final one may use all of it.
    manifestRoom_ = manifestJson.size() + kManifestSlack;
    if (manifestRoom_ > kMaxManifestBytes)
        throw CoreError("The backup manifest is too large");

    std::uint8_t streamHeader[crypto_secretstream_xchacha20poly1305_HEADERBYTES];
    crypto_secretstream_xchacha20poly1305_init_push(&state_, streamHeader, key.key.data());

    // The fields must follow the order in which the ArchiveReader constructor takes them. The
    // manifest starts at offset 14: 8 bytes of magic, 2 of layout and 4 of room.
    header_.insert(header_.end(), kMagic, kMagic + sizeof kMagic);
    appendLE(header_, kLayoutVersion);
    appendLE(header_, static_cast<std::uint32_t>(manifestRoom_));
    manifestAt_ = header_.size();
    header_.insert(header_.end(), manifestJson.begin(), manifestJson.end());
    header_.insert(header_.end(), kManifestSlack, ' ');
    header_.push_back(kKdfArgon2id13);
    appendLE(header_, key.opslimit);
    appendLE(header_, key.memlimit);
    header_.insert(header_.end(), key.salt, key.salt + sizeof key.salt);
    header_.insert(header_.end(), streamHeader, streamHeader + sizeof streamHeader);

    plain_.reserve(options_.chunkSize);
    // Fits the largest message, so pushMessage never has to grow it; with the default chunk that
    // is 4 + 1048576 + 17 bytes. Both buffers have the same size because they are swapped.
    frame_.resize(kFrameBytes + options_.chunkSize + kAbytes);
    writing_.resize(frame_.size());
    removeLeftovers(target_.parent_path(), target_.filename().string() + ".part-");
    part_ = partPathFor(target_);
    out_ = std::make_unique<OutputFile>(part_);
    out_->write(header_.data(), header_.size());
}

ArchiveWriter::~ArchiveWriter()
{
    // The background write uses out_ and writing_, so it has to end before either goes away, and
    // its exception must not leave a destructor.
    if (written_.valid()) {
        try {
            written_.get();
        } catch (const std::exception&) {
            // The archive is being given up: the temporary file goes below.
        }
    }
    sodium_memzero(&state_, sizeof state_);
    if (!plain_.empty())
        sodium_memzero(plain_.data(), plain_.size());
    if (!committed_) {
        out_.reset();
        std::error_code ignored;
        std::filesystem::remove(part_, ignored);
    }
}

// Encrypts what plain_ holds as one message and leaves plain_ empty. The file write may still be
// running on return, so a write error can surface only at the next message or in commit.
void ArchiveWriter::pushMessage(unsigned char tag)
{
    const bool last = tag == crypto_secretstream_xchacha20poly1305_TAG_FINAL;
    // Only the last message covers the header, which leaves commit free to change the manifest
    // until then.
    const std::uint8_t* ad = last ? header_.data() : nullptr;
    const std::size_t adSize = last ? header_.size() : 0;
    unsigned long long cipherSize = 0;
    crypto_secretstream_xchacha20poly1305_push(&state_, frame_.data() + kFrameBytes, &cipherSize,
                                               plain_.data(), plain_.size(), ad, adSize, tag);
    sodium_memzero(plain_.data(), plain_.size());
    plain_.clear();
    const auto length = static_cast<std::uint32_t>(cipherSize);
    // Lengths stay far below the top bit, as a chunk is at most 16 MiB, so the flag cannot clash
    // with them: a last message of 30 bytes is framed as 0x8000001E.
    const std::uint32_t framed = last ? length | kLastMessageFlag : length;
    std::memcpy(frame_.data(), &framed, kFrameBytes);
    const std::size_t size = kFrameBytes + length;
    // The swap must wait for the previous write, which still reads writing_; waiting also keeps
    // the messages in order in the file.
    finishWrite();
    std::swap(frame_, writing_);
    // A writer watched after each message writes in line, so that the callback sees it written.
    if (options_.afterMessage) {
        out_->write(writing_.data(), size);
        options_.afterMessage(out_->written());
        return;
    }
    written_ = std::async(std::launch::async, [this, size] { out_->write(writing_.data(), size); });
}

void ArchiveWriter::finishWrite()
{
    // get leaves the future invalid, so a second call returns at once and a write error is thrown
    // only once.
    if (written_.valid())
        written_.get();
}

// Sends a chunk as soon as it is full, so plain_ has room for at least one byte on return; addFile
// counts on that. If 6 bytes are free and 10 come in, 6 complete this message and 4 start the
// next.
void ArchiveWriter::put(const void* data, std::size_t size)
{
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    while (size) {
        const std::size_t take = std::min(size, options_.chunkSize - plain_.size());
        plain_.insert(plain_.end(), bytes, bytes + take);
        bytes += take;
        size -= take;
        if (plain_.size() == options_.chunkSize)
            pushMessage(crypto_secretstream_xchacha20poly1305_TAG_MESSAGE);
    }
}

// Exactly `size` bytes of data must follow, because the reader finds the next entry by counting
// them. The entry's own fields take 13 bytes plus the name.
void ArchiveWriter::beginEntry(EntryKind kind, const std::string& name, std::uint64_t size)
{
    if (name.size() > kMaxNameBytes)
        throw CoreError("An archive entry name is too long: " + name);
    const auto kindByte = static_cast<std::uint8_t>(kind);
    const auto nameSize = static_cast<std::uint32_t>(name.size());
    put(&kindByte, 1);
    put(&nameSize, sizeof nameSize);
    put(name.data(), name.size());
    put(&size, sizeof size);
}

void ArchiveWriter::addBytes(EntryKind kind, const std::string& name, const std::uint8_t* data,
                             std::size_t size)
{
    beginEntry(kind, name, size);
    put(data, size);
}

void ArchiveWriter::addFile(EntryKind kind, const std::string& name,
                            const std::filesystem::path& file, Sha256* digest)
{
    InputFile in(file);
    const std::uint64_t size = in.size();
    beginEntry(kind, name, size);
    std::uint64_t copied = 0;
    // The digest of one piece is taken on another thread while the next one is encrypted (the
    // piece is copied: the message buffer is wiped once encrypted). `piece` outlives `hashing`.
    std::vector<std::uint8_t> piece;
    std::future<void> hashing;
    // Read straight into the message buffer: one copy of the data, whatever its size.
    while (true) {
        const std::size_t room = options_.chunkSize - plain_.size();
        const std::size_t old = plain_.size();
        // Grows to the end of the chunk, then shrinks to what was read. The constructor reserved a
        // whole chunk, so the buffer does not move.
        plain_.resize(old + room);
        const std::size_t got = in.read(plain_.data() + old, room);
        plain_.resize(old + got);
        if (digest && got) {
            // The pieces must be hashed in file order, and `piece` cannot be overwritten while the
            // other thread reads it.
            if (hashing.valid())
                hashing.get();
            piece.assign(plain_.begin() + static_cast<std::ptrdiff_t>(old), plain_.end());
            hashing = std::async(std::launch::async,
                                 [&piece, digest] { digest->update(piece.data(), piece.size()); });
        }
        copied += got;
        // A file that has grown is given up here rather than followed for as long as it grows; the
        // check after the loop throws.
        if (copied > size)
            break;
        if (plain_.size() == options_.chunkSize)
            pushMessage(crypto_secretstream_xchacha20poly1305_TAG_MESSAGE);
        // A short read is taken as the end of the file. A file that ends just as the chunk fills
        // needs one more pass, which reads 0 bytes.
        if (got < room)
            break;
    }
    if (hashing.valid())
        hashing.get();
    // The size already went into the stream and cannot be corrected, so a file that shrank or grew
    // fails the archive.
    if (copied != size)
        throw CoreError("The file " + file.string() + " changed while it was being backed up");
}

std::uint64_t ArchiveWriter::commit(const std::optional<std::string>& finalManifestJson)
{
    if (finalManifestJson) {
        if (finalManifestJson->size() > manifestRoom_)
            throw CoreError("The backup manifest outgrew its room");
        // The header must be final before the last message is pushed, since that message
        // authenticates it; the file itself is patched after the messages are written.
        auto* room = header_.data() + manifestAt_;
        std::memset(room, ' ', manifestRoom_);
        std::memcpy(room, finalManifestJson->data(), finalManifestJson->size());
    }
    beginEntry(EntryKind::End, {}, 0);
    pushMessage(crypto_secretstream_xchacha20poly1305_TAG_FINAL);
    finishWrite();
    if (finalManifestJson)
        out_->writeAt(manifestAt_, header_.data() + manifestAt_, manifestRoom_);
    out_->sync();
    out_->close();
    const auto size = out_->written();
    std::filesystem::rename(part_, target_);
    // Set only after the rename, so that the destructor still removes the temporary file when an
    // earlier step throws.
    committed_ = true;
    syncFolder(target_.parent_path());
    return size;
}

// ---------------------------------------------------------------------------------------- reader

ArchiveReader::ArchiveReader(const std::filesystem::path& file) : in_(file)
{
    // Keeps every header byte in file order, as the last message is checked against exactly these
    // bytes.
    auto take = [this](void* data, std::size_t size) {
        if (in_.read(data, size) != size)
            throw ArchiveDamaged("Not a complete backup archive: " + in_.path().string());
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        header_.insert(header_.end(), bytes, bytes + size);
    };
    char magic[sizeof kMagic];
    if (in_.read(magic, sizeof magic) != sizeof magic || std::memcmp(magic, kMagic, sizeof magic))
        throw ArchiveDamaged("Not a Vellumora backup archive: " + in_.path().string());
    header_.insert(header_.end(), magic, magic + sizeof magic);
    std::uint16_t layout = 0;
    take(&layout, sizeof layout);
    if (layout != kLayoutVersion)
        throw ArchiveDamaged("Unsupported backup archive layout " + std::to_string(layout));
    std::uint32_t manifestSize = 0;
    take(&manifestSize, sizeof manifestSize);
    // This length is not authenticated yet, so it is held against the limit and the bytes left in
    // the file before anything is allocated.
    if (manifestSize > kMaxManifestBytes || manifestSize > in_.size() - in_.position())
        throw ArchiveDamaged("The backup archive's manifest is damaged: " + in_.path().string());
    manifest_.resize(manifestSize);
    take(manifest_.data(), manifestSize);
    // The room's padding is not part of the manifest.
    manifest_.erase(manifest_.find_last_not_of(' ') + 1);
    std::uint8_t kdf = 0;
    std::uint64_t memlimit = 0;
    take(&kdf, 1);
    take(&opslimit_, sizeof opslimit_);
    take(&memlimit, sizeof memlimit);
    if (kdf != kKdfArgon2id13 || opslimit_ < crypto_pwhash_OPSLIMIT_MIN ||
        opslimit_ > kMaxOpslimit || memlimit < crypto_pwhash_MEMLIMIT_MIN ||
        memlimit > kMaxMemlimit)
        throw ArchiveDamaged("The backup archive's key parameters are damaged: " +
                             in_.path().string());
    // Narrowed only after the range check, so no bits are lost where size_t has 32 bits.
    memlimit_ = static_cast<std::size_t>(memlimit);
    take(salt_, sizeof salt_);
    take(streamHeader_, sizeof streamHeader_);
}

ArchiveReader::~ArchiveReader()
{
    sodium_memzero(&state_, sizeof state_);
    if (!plain_.empty())
        sodium_memzero(plain_.data(), plain_.size());
}

void ArchiveReader::unlock(const std::uint8_t* secret, std::size_t secretSize)
{
    crypto::ensureSodium();
    crypto::SecretBytes key(crypto_secretstream_xchacha20poly1305_KEYBYTES);
    deriveKey(key, secret, secretSize, salt_, opslimit_, memlimit_);
    if (crypto_secretstream_xchacha20poly1305_init_pull(&state_, streamHeader_, key.data()) != 0)
        throw ArchiveDamaged(kBadSignature);
    unlocked_ = true;
    // Derivation succeeds with any secret; a wrong one shows here, when the first message fails to
    // authenticate.
    pullMessage();
}

// Decrypts the next message into plain_, replacing the old content, and answers false once the
// final one has been read. The stream state moves on with each message, so they can only be read
// in file order.
bool ArchiveReader::pullMessage()
{
    if (finalSeen_)
        return false;
    std::uint32_t length = 0;
    if (in_.read(&length, sizeof length) != sizeof length)
        throw ArchiveDamaged("bad signature: the archive is truncated");
    const bool markedLast = (length & kLastMessageFlag) != 0;
    length &= ~kLastMessageFlag;
    // Rejects lengths outside 17 bytes to 16 MiB + 17 before the buffers are sized; the lower
    // bound also keeps length - kAbytes from wrapping.
    if (length < kAbytes || length > kMaxChunkBytes + kAbytes ||
        length > in_.size() - in_.position())
        throw ArchiveDamaged(kBadSignature);
    cipher_.resize(length);
    in_.readExact(cipher_.data(), length);
    if (!plain_.empty())
        sodium_memzero(plain_.data(), plain_.size());
    plain_.resize(length - kAbytes);
    unsigned long long plainSize = 0;
    unsigned char tag = 0;
    // The clear part is checked with the last message.
    const std::uint8_t* ad = markedLast ? header_.data() : nullptr;
    const std::size_t adSize = markedLast ? header_.size() : 0;
    if (crypto_secretstream_xchacha20poly1305_pull(&state_, plain_.data(), &plainSize, &tag,
                                                   cipher_.data(), length, ad, adSize) != 0)
        throw ArchiveDamaged(kBadSignature);
    // A last message not marked as such would leave the clear part unchecked.
    if (markedLast != (tag == crypto_secretstream_xchacha20poly1305_TAG_FINAL))
        throw ArchiveDamaged(kBadSignature);
    plain_.resize(plainSize);
    plainPos_ = 0;
    if (tag == crypto_secretstream_xchacha20poly1305_TAG_FINAL) {
        finalSeen_ = true;
        if (in_.position() != in_.size())
            throw ArchiveDamaged("bad signature: there are bytes after the end of the archive");
    }
    return true;
}

// The loop lets a field span messages and passes over a message without plaintext. A size of 0
// returns at once, as for an entry with no name.
void ArchiveReader::fill(void* data, std::size_t size)
{
    auto* out = static_cast<std::uint8_t*>(data);
    while (size) {
        if (plainPos_ == plain_.size() && !pullMessage())
            throw ArchiveDamaged("bad signature: the archive ends inside an entry");
        const std::size_t take = std::min(size, plain_.size() - plainPos_);
        std::memcpy(out, plain_.data() + plainPos_, take);
        plainPos_ += take;
        out += take;
        size -= take;
    }
}

ArchiveReader::Entry ArchiveReader::next()
{
    if (!unlocked_)
        throw CoreError("The archive is locked");
    // Whatever the caller left of the previous entry is skipped.
    std::uint8_t scratch[4096];
    // Skipped data is still decrypted and authenticated, as the stream cannot jump ahead; read
    // lowers entryLeft_, which ends the loop.
    while (entryLeft_)
        read(scratch, sizeof scratch);
    Entry entry;
    std::uint8_t kind = 0;
    std::uint32_t nameSize = 0;
    fill(&kind, 1);
    // IdentityKey must remain the highest kind: one numbered above it is refused here until this
    // bound is raised.
    if (kind > static_cast<std::uint8_t>(EntryKind::IdentityKey))
        throw ArchiveDamaged("bad signature: unknown entry in the archive");
    entry.kind = static_cast<EntryKind>(kind);
    fill(&nameSize, sizeof nameSize);
    if (nameSize > kMaxNameBytes)
        throw ArchiveDamaged("bad signature: damaged entry in the archive");
    entry.name.resize(nameSize);
    fill(entry.name.data(), nameSize);
    fill(&entry.size, sizeof entry.size);
    if (entry.kind == EntryKind::End) {
        if (!finalSeen_ || plainPos_ != plain_.size())
            throw ArchiveDamaged("bad signature: the archive goes on after its end");
        return entry;
    }
    entryLeft_ = entry.size;
    return entry;
}

std::size_t ArchiveReader::read(void* data, std::size_t size)
{
    // Compared in 64 bits because an entry may be larger than size_t holds. With a 4096-byte
    // buffer, an entry of 10000 bytes comes as 4096, 4096, 1808 and then 0.
    const auto take = static_cast<std::size_t>(std::min<std::uint64_t>(size, entryLeft_));
    fill(data, take);
    entryLeft_ -= take;
    return take;
}

} // namespace vellumora::core::backup
