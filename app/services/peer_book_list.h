#pragma once

#include <nlohmann/json.hpp>

#include <QByteArray>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vellumora {

// One book of a peer's catalogue: its numeric id and its JSON object as text. The text is a view
// into a text block that the list holding the book keeps alive.
struct PeerCatalogBook
{
    std::int64_t id = 0;
    std::string_view json;
    // False for an element without a numeric "id" (kept as the peer sent it, dropped by changes).
    bool hasId = true;
};

// The books of a peer's catalogue, in the peer's order. Books are held as JSON text, not as JSON
// trees, so that a catalogue costs about its own size in memory; the texts live in a few shared
// blocks (the answer that brought the catalogue, one block per set of changes), so a changed list
// copies only its small entries and shares the texts of the books that did not change.
//
// Once handed out behind a std::shared_ptr<const PeerBookList> a list is never changed: changes
// make a new list. A const list may be read from any thread.
class PeerBookList
{
public:
    using TextBlock = std::shared_ptr<const QByteArray>;

    // Books from a JSON list (each element kept as compact text); an empty list for anything else.
    static PeerBookList fromJson(const nlohmann::ordered_json& elements);

    std::size_t size() const { return books_.size(); }
    bool empty() const { return books_.empty(); }
    const PeerCatalogBook& operator[](std::size_t index) const { return books_[index]; }
    std::vector<PeerCatalogBook>::const_iterator begin() const { return books_.begin(); }
    std::vector<PeerCatalogBook>::const_iterator end() const { return books_.end(); }

    // The book map at `index`; null when its text does not read as JSON.
    nlohmann::ordered_json bookJson(std::size_t index) const;
    // The whole list as JSON (large lists are decoded in parallel slices).
    nlohmann::ordered_json toJson() const;

    // True when every book has a numeric id and no id appears twice.
    bool idsUnique() const { return idsUnique_; }

    // The list after `operations` ({"op": "upsert", "book"} or {"op": "delete", "book_id"}): an
    // upserted id keeps its place or goes last, malformed operations are skipped, books without a
    // numeric id are dropped, and of two books with the same id the later one takes the earlier
    // one's place. The books that did not change share this list's texts.
    PeerBookList withChanges(const nlohmann::ordered_json& operations) const;

    // The memory the list holds, about: its entries and its text blocks.
    std::size_t bytes() const;
    // The text blocks the books point into.
    const std::vector<TextBlock>& blocks() const { return blocks_; }

    // --- Building a list ---
    void reserve(std::size_t count) { books_.reserve(count); }
    // Keeps `block` alive as long as the list: the texts of appended books point into it.
    void hold(TextBlock block);
    void append(PeerCatalogBook book) { books_.push_back(book); }
    // Appends every book of `other`, keeping its blocks alive.
    void extend(const PeerBookList& other);
    // Checks the ids once the list is built.
    void finish();

private:
    // Copies the live texts into one block when the held blocks carry much text no book uses.
    void compactIfWasteful();

    std::vector<PeerCatalogBook> books_;
    std::vector<TextBlock> blocks_;
    bool idsUnique_ = true;
};

} // namespace vellumora
