#pragma once

#include "models/books/book.h"
#include "models/network/iso_minutes.h"
#include "services/peers/peer_book_list.h"

#include <nlohmann/json.hpp>

#include <QDateTime>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vellumora {

// What the peer library's views and rules read of one book without decoding it again: where its
// keys lie in the key pool (the lower-cased title and author, joined by a separator no typed text
// holds, then the ISBN's key after another), and ownership. An ISBN the book's text holds just as
// its key (digits, mostly) is read where it sits in the text instead of copied into the pool.
// 16 bytes: one is held per book of the catalogue on screen. What only the shown rows need (the
// free copies, when the book was added) is read again from the book's text when asked for.
struct PeerBookFacts
{
    std::uint32_t keys = 0;
    std::uint16_t titleLength = 0;
    std::uint16_t authorLength = 0;
    std::uint16_t isbnLength = 0;
    // Where the ISBN's text starts in the book's text, when `isbnInText`.
    std::uint16_t isbnAt = 0;
    bool owned = true;
    // The ISBN as sent differs from its lower-cased key and follows it in the pool.
    bool isbnCased = false;
    bool isbnInText = false;
};
static_assert(sizeof(PeerBookFacts) == 16);

// Books of a peer's catalogue read once, off the event loop: the books that read as books (an
// element without a text title is left out), their facts and their key pool. A const chunk may be
// read from any thread.
class PeerBookChunk
{
public:
    // Separates the title, author and ISBN keys in the pool.
    static constexpr char kKeySeparator = '\x1f';

    static PeerBookChunk fromList(const PeerBookList& list);
    // From decoded book maps (relay pages, manifests' previews).
    static PeerBookChunk fromJson(const nlohmann::ordered_json& books);

    std::size_t size() const { return facts_.size(); }
    bool empty() const { return facts_.empty(); }
    // Elements of the source lists, those left out included (a relay fetch counts them).
    std::size_t received() const { return received_; }

    // Appends `other` (its cost is that of `other`).
    void append(PeerBookChunk other);
    // Room for `books` books whose keys take `keyBytes`, before appending them one by one.
    void reserve(std::size_t books, std::size_t keyBytes);
    std::size_t keyBytes() const { return pool_.size(); }
    // Keeps the texts of `other` alive as long as this chunk, for appendFrom.
    void shareTextsOf(const PeerBookChunk& other);
    // Appends book `i` of `other` with its facts; its texts must be shared first.
    void appendFrom(const PeerBookChunk& other, std::size_t i);

    const PeerBookList& books() const { return books_; }
    const PeerBookFacts& facts(std::size_t i) const { return facts_[i]; }
    std::string_view text(std::size_t i) const { return books_[i].json(); }
    std::optional<std::int64_t> id(std::size_t i) const;
    std::string_view titleKey(std::size_t i) const;
    std::string_view authorKey(std::size_t i) const;
    // The last word of the trimmed author key.
    std::string_view surnameKey(std::size_t i) const;
    std::string_view isbnKey(std::size_t i) const;
    // The ISBN as sent ("" for none).
    std::string_view isbn(std::size_t i) const;
    // Title and author keys, separated: what the shown list's search looks in.
    std::string_view titleAuthorKey(std::size_t i) const;
    // Whether the title, author or ISBN key holds `lowered` (a lower-cased typed text), as if
    // the three were one text joined by separators: what typed search finds.
    bool typedSearchFinds(std::size_t i, std::string_view lowered) const;
    // The same for every book at once, by position.
    std::vector<bool> typedSearchHits(std::string_view lowered) const;
    // The free copies the library announces (none when it says nothing).
    std::optional<std::int64_t> availableCopies(std::size_t i) const;
    // The book's colour seed: its id, or for a book without one a hash of its ISBN (else of its
    // title and author), read again from its text.
    std::int64_t seed(std::size_t i) const;
    bool isNew(std::size_t i, const QDateTime& now) const;
    // The same at `nowMinutes` since 1970 (UTC), for many books at one time.
    bool isNewAt(std::size_t i, std::int64_t nowMinutes) const;

    // The book decoded; none when its text does not read as a book.
    std::optional<Book> book(std::size_t i) const;

    // The same books (texts and order) as `other`.
    bool sameBooks(const PeerBookChunk& other) const;
    // Every book, as a list other threads may read.
    std::shared_ptr<const PeerBookList> snapshot() const;
    // Bytes held beside the books' texts: the entries, facts and keys.
    std::size_t bytesBeyondTexts() const;

private:
    // Whether an ISBN key may hold `lowered`: every byte of it appears in some ISBN key.
    bool isbnsMayHold(std::string_view lowered) const;
    void noteIsbnBytes(std::string_view key);

    PeerBookList books_;
    std::vector<PeerBookFacts> facts_;
    std::string pool_;
    std::size_t received_ = 0;
    // The bytes the ISBN keys are made of: a typed text with any other byte finds no ISBN, and
    // their texts are left unread.
    std::array<std::uint64_t, 4> isbnBytes_{};
};

// The books a peer library screen holds, in the order received: filled from chunks, grown by
// appending one, replaced whole. Used on the event loop; copies may go to other threads.
class PeerBookTable : public PeerBookChunk
{
public:
    void replace(PeerBookChunk chunk) { PeerBookChunk::operator=(std::move(chunk)); }
    void clear() { replace(PeerBookChunk{}); }
};

// The texts of one book the hub merge compares and keeps; none when the text is no book.
struct PeerBookTexts
{
    std::string title;
    std::optional<std::string> author;
    std::optional<std::string> isbn;
    std::optional<std::string> coverUrl;
};
std::optional<PeerBookTexts> readPeerBookTexts(std::string_view json);

// The sort of typed search: by surname, then the whole author key, then the title key, comparing
// bytes (the code points' order).
bool peerBookSortsBefore(const PeerBookChunk& table, std::size_t a, std::size_t b);
// Every book's position in that order (books that compare equal in the order received).
std::vector<std::uint32_t> peerBookOrder(const PeerBookChunk& table);

} // namespace vellumora
