#pragma once

#include <nlohmann/json.hpp>

#include <QByteArray>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vellumora {

// One book of a peer's catalogue: its numeric id and its JSON object as text. The text is a view
// into a text block that the list holding the book keeps alive. One is held per book of every
// catalogue on screen or kept, so it takes 24 bytes (a book's text is far below 4 GiB).
struct PeerCatalogBook
{
    PeerCatalogBook() = default;
    PeerCatalogBook(std::int64_t id, std::string_view json, bool hasId)
        : id(id), text_(json.data()), length_(static_cast<std::uint32_t>(json.size())), hasId(hasId)
    {
    }

    std::string_view json() const { return std::string_view(text_, length_); }

    std::int64_t id = 0;

private:
    const char* text_ = nullptr;
    std::uint32_t length_ = 0;

public:
    // False for an element without a numeric "id" (kept as the peer sent it, dropped by changes).
    bool hasId = true;
};
static_assert(sizeof(PeerCatalogBook) == 24);

// The books of a peer's catalogue, in the peer's order. Books are held as JSON text, not as JSON
// trees, so that a catalogue costs about its own size in memory; the texts live in a few shared
// blocks (the answer that brought the catalogue, one block per set of changes), so a changed list
// copies only its small entries and shares the texts of the books that did not change.
//
// A packed list keeps its texts deflated instead, in groups of `kPackedGroupBooks` books, and
// inflates a group when one of its books is read through a `Reader`: a catalogue kept for later
// takes a fraction of its text. Its books are read only through a Reader (and `bookJson`,
// `toJson`); `operator[]`, iteration and `blocks` serve unpacked lists and throw
// std::logic_error on a packed one.
//
// Once handed out behind a std::shared_ptr<const PeerBookList> a list is never changed: changes
// make a new list. A const list may be read from any thread.
class PeerBookList
{
public:
    using TextBlock = std::shared_ptr<const QByteArray>;
    static constexpr std::size_t kPackedGroupBooks = 64;

    // Reads a list's books one at a time, inflating a packed list's groups as it goes (the latest
    // group stays inflated, so reading in order inflates each group once). One reader per thread;
    // it must not outlive its list.
    class Reader
    {
    public:
        explicit Reader(const PeerBookList& list) : list_(&list) {}
        // Book `index`; its text stays valid as long as the list when the list is unpacked, until
        // this reader's next call otherwise.
        PeerCatalogBook book(std::size_t index);
        std::string_view text(std::size_t index) { return book(index).json(); }

    private:
        const PeerBookList* list_;
        const void* group_ = nullptr;
        std::string inflated_;
    };

    // Books from a JSON list (each element kept as compact text); an empty list for anything else.
    static PeerBookList fromJson(const nlohmann::ordered_json& elements);

    std::size_t size() const { return packed_ ? packedBooks_.size() : books_.size(); }
    bool empty() const { return size() == 0; }
    bool packed() const { return packed_; }
    // Unpacked lists only.
    const PeerCatalogBook& operator[](std::size_t index) const
    {
        requireUnpacked();
        return books_[index];
    }
    std::vector<PeerCatalogBook>::const_iterator begin() const
    {
        requireUnpacked();
        return books_.begin();
    }
    std::vector<PeerCatalogBook>::const_iterator end() const
    {
        requireUnpacked();
        return books_.end();
    }

    // The book map at `index`; null when its text does not read as JSON.
    nlohmann::ordered_json bookJson(std::size_t index) const;
    // The whole list as JSON (large lists are decoded in parallel slices).
    nlohmann::ordered_json toJson() const;

    // The same books packed (a packed list as it is); large lists are deflated in parallel.
    PeerBookList packedCopy() const;
    // The same books with their texts in one block (an unpacked list as it is).
    PeerBookList unpackedCopy() const;

    // True when every book has a numeric id and no id appears twice.
    bool idsUnique() const { return idsUnique_; }

    // The list after `operations` ({"op": "upsert", "book"} or {"op": "delete", "book_id"}): an
    // upserted id keeps its place or goes last, malformed operations are skipped, books without a
    // numeric id are dropped, and of two books with the same id the later one takes the earlier
    // one's place. The books that did not change share this list's texts; a packed list's
    // changes are packed too.
    PeerBookList withChanges(const nlohmann::ordered_json& operations) const;

    // The memory the list holds, about: its entries and its text blocks or packed groups.
    std::size_t bytes() const;
    // The text blocks the books point into (unpacked lists only).
    const std::vector<TextBlock>& blocks() const
    {
        requireUnpacked();
        return blocks_;
    }

    // --- Building an unpacked list ---
    void reserve(std::size_t count) { books_.reserve(count); }
    // Keeps `block` alive as long as the list: the texts of appended books point into it.
    void hold(TextBlock block);
    void append(PeerCatalogBook book) { books_.push_back(book); }
    // Appends every book of `other`, keeping its blocks alive.
    void extend(const PeerBookList& other);
    // Checks the ids once the list is built.
    void finish();

    class PackingBuilder;

private:
    // Deflated texts of up to kPackedGroupBooks books, laid end to end.
    struct PackedGroup
    {
        QByteArray deflated;
        std::uint32_t size = 0;
    };
    struct PackedBook
    {
        std::int64_t id = 0;
        std::uint32_t group = 0;
        std::uint32_t offset = 0;
        std::uint32_t length = 0;
        bool hasId = true;
    };
    class GroupWriter;

    void requireUnpacked() const
    {
        if (packed_) [[unlikely]]
            throwPacked();
    }
    [[noreturn]] static void throwPacked();
    // Copies the live texts into one block (or packs them again) when the held blocks carry much
    // text no book uses.
    void compactIfWasteful();

    std::vector<PeerCatalogBook> books_;
    std::vector<TextBlock> blocks_;
    bool packed_ = false;
    std::vector<PackedBook> packedBooks_;
    std::vector<std::shared_ptr<const PackedGroup>> groups_;
    bool idsUnique_ = true;
};

// Builds an unpacked list and its packed copy together from books handed over in order (a
// catalogue answer being read for the cache): each full run of groups is deflated on another
// thread while the reader goes on, so that the packed copy is ready about when the last book has
// been read. The same lists as building the list and then taking packedCopy().
class PeerBookList::PackingBuilder
{
public:
    PackingBuilder();
    ~PackingBuilder();
    PackingBuilder(const PackingBuilder&) = delete;
    PackingBuilder& operator=(const PackingBuilder&) = delete;

    // The texts of the books appended point into `block`.
    void hold(TextBlock block) { list_.hold(std::move(block)); }
    void append(PeerCatalogBook book);
    // The list (its ids checked) and its packed copy; the builder is spent.
    std::pair<PeerBookList, PeerBookList> finish();

private:
    struct Packers;
    void handOver();

    PeerBookList list_;
    std::vector<PeerCatalogBook> run_;
    std::unique_ptr<Packers> packers_;
};

} // namespace vellumora
