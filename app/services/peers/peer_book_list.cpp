/*
 * Holds a peer's catalogue as compact JSON texts with small entries that locate them, either in
 * shared plain blocks or in deflated groups. BlockWriter lays out plain blocks and GroupWriter the
 * packed groups; Reader hides the difference by inflating a group when one of its books is asked
 * for. Long lists are converted in parallel slices that start on group boundaries. withChanges
 * builds a new list that shares the old texts, and rewrites them once too much of the held text is
 * no longer used.
 */
#include "services/peers/peer_book_list.h"

#include "services/peers/peer_book_list_group_writer.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <unordered_map>

namespace vellumora {

using nlohmann::ordered_json;

namespace {

// The `replace` handler puts U+FFFD in place of invalid UTF-8, where the default handler would
// throw and lose the whole list.
std::string compact(const ordered_json& json)
{
    return json.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
}

std::optional<std::int64_t> numericId(const ordered_json& book)
{
    if (!book.is_object())
        return std::nullopt;
    const auto it = book.find("id");
    if (it == book.end() || !it->is_number())
        return std::nullopt;
    // A fractional id is cut toward zero, so 12.0 and 12.7 both give 12.
    if (it->is_number_float())
        return static_cast<std::int64_t>(it->get<double>());
    return it->get<std::int64_t>();
}

// Texts of several books laid end to end in one new block.
class BlockWriter
{
public:
    void reserve(std::size_t bytes) { text_.reserve(static_cast<qsizetype>(bytes)); }
    void add(std::int64_t id, bool hasId, std::string_view text)
    {
        // Offsets are kept instead of pointers because text_ may move as it grows; finish turns
        // them into views.
        pending_.push_back({id, hasId, static_cast<std::size_t>(text_.size()), text.size()});
        text_.append(text.data(), static_cast<qsizetype>(text.size()));
    }
    bool empty() const { return pending_.empty(); }
    // The books, pointing into the finished block, handed to `sink` in the order they were added.
    template <class Sink> PeerBookList::TextBlock finish(Sink sink)
    {
        // Spare room above an eighth is given back: a text of 800 bytes is squeezed when its
        // capacity exceeds 900. This has to happen before the views are made, as squeezing can
        // move the bytes.
        if (text_.capacity() > text_.size() + text_.size() / 8)
            text_.squeeze();
        // The views handed to `sink` point into this block, so the caller has to hold the returned
        // block for as long as it keeps the books.
        auto block = std::make_shared<const QByteArray>(std::move(text_));
        for (const auto& book : pending_)
            sink(PeerCatalogBook{
                book.id, std::string_view(block->data() + book.offset, book.length), book.hasId});
        return block;
    }

private:
    struct Pending
    {
        std::int64_t id;
        bool hasId;
        std::size_t offset;
        std::size_t length;
    };
    QByteArray text_;
    std::vector<Pending> pending_;
};

ordered_json jsonOfBookText(std::string_view text)
{
    auto parsed = ordered_json::parse(text.begin(), text.end(), nullptr, false);
    // Text that does not parse becomes JSON null, so a bad book still takes up its index.
    return parsed.is_discarded() ? ordered_json() : parsed;
}

// Threads for a pass over `books` books: one for a small list, up to four for a large one.
std::size_t bookListWorkers(std::size_t books)
{
    return books < 4000 ? 1 : std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 4);
}

// Runs `work(slice, from, to)` over [0, count) in `workers` slices whose starts are multiples of
// `step`, the first slice on this thread.
template <class Work>
void inBookListSlices(std::size_t count, std::size_t workers, std::size_t step, const Work& work)
{
    const std::size_t steps = (count + step - 1) / step;
    // 10000 books in steps of 64 are 157 steps; 4 workers take 40 steps each, so the slices start
    // at 0, 2560, 5120 and 7680. `work` must accept an empty range, which it gets when count is 0.
    const std::size_t slice = std::max<std::size_t>(1, (steps + workers - 1) / workers) * step;
    std::vector<std::thread> threads;
    for (std::size_t w = 1; w < workers; ++w)
        threads.emplace_back(work, w, std::min(count, w * slice), std::min(count, (w + 1) * slice));
    work(std::size_t(0), std::size_t(0), std::min(count, slice));
    for (auto& thread : threads)
        thread.join();
}

// One change of a set: a removal, or an upsert whose text the reader of the changes took.
struct BookChange
{
    bool remove;
    std::int64_t id;
};

// The usable changes of `operations`, in order; each upserted book's id and compact text go to
// `upsertText` in the same order.
template <class UpsertText>
std::vector<BookChange> readBookChanges(const ordered_json& operations, UpsertText upsertText)
{
    std::vector<BookChange> changes;
    if (!operations.is_array())
        return changes;
    for (const auto& op : operations) {
        if (!op.is_object())
            continue;
        const auto kind = op.find("op");
        if (kind == op.end() || !kind->is_string())
            continue;
        if (*kind == "delete") {
            const auto id = op.find("book_id");
            if (id != op.end() && id->is_number())
                changes.push_back({true, id->get<std::int64_t>()});
        } else if (*kind == "upsert") {
            const auto book = op.find("book");
            if (book == op.end())
                continue;
            // The change and its text are recorded together or not at all, which keeps the nth
            // upsert paired with the nth text. applyBookChanges relies on that pairing.
            if (const auto id = numericId(*book)) {
                changes.push_back({false, *id});
                upsertText(*id, compact(*book));
            }
        }
    }
    return changes;
}

// The books without those lacking an id; of two with one id the later takes the earlier place.
template <class Entry> std::vector<Entry> booksWithUniqueIds(const std::vector<Entry>& books)
{
    std::unordered_map<std::int64_t, std::size_t> at;
    std::vector<Entry> out;
    out.reserve(books.size());
    for (const auto& book : books) {
        if (!book.hasId)
            continue;
        // `at` maps an id to its index in `out`. Books with ids 7, 9, 7 come out as two entries:
        // the second 7 in first place, then 9.
        const auto [it, fresh] = at.try_emplace(book.id, out.size());
        if (fresh)
            out.push_back(book);
        else
            out[it->second] = book;
    }
    return out;
}

// Applies `changes` to `books` (ids unique), the upserts taking `upserted` in order.
template <class Entry>
void applyBookChanges(std::vector<Entry>& books, const std::vector<BookChange>& changes,
                      const std::vector<Entry>& upserted)
{
    // Where the books the operations name are now: one pass over the list.
    constexpr std::size_t kAbsent = static_cast<std::size_t>(-1);
    // Only ids named by a change are tracked. The stored indices stay right throughout because
    // nothing is erased from `books` until the last change has been applied.
    std::unordered_map<std::int64_t, std::size_t> position;
    for (const auto& change : changes)
        position.emplace(change.id, kAbsent);
    for (std::size_t i = 0; i < books.size(); ++i) {
        const auto it = position.find(books[i].id);
        if (it != position.end())
            it->second = i;
    }
    bool removed = false;
    auto upsertedBook = upserted.begin();
    for (const auto& change : changes) {
        auto& at = position[change.id];
        if (change.remove) {
            // Deleting an id that is not in the list has no effect.
            if (at != kAbsent) {
                // Marked here, squeezed out below.
                books[at].hasId = false;
                // Forgetting the place makes a later upsert of the same id go last: from books 1,
                // 2, deleting 1 and then upserting 1 gives 2, 1.
                at = kAbsent;
                removed = true;
            }
            continue;
        }
        // Advances once per upsert, whether the book replaces an entry or is appended.
        const Entry book = *upsertedBook++;
        if (at != kAbsent) {
            books[at] = book;
        } else {
            // The new index is remembered so that a second upsert of this id replaces the entry
            // instead of adding a duplicate.
            at = books.size();
            books.push_back(book);
        }
    }
    // hasId can serve as the removal mark because the books passed in have ids, so a false value
    // here can only come from a delete above.
    if (removed)
        std::erase_if(books, [](const Entry& book) { return !book.hasId; });
}

} // namespace

PeerCatalogBook PeerBookList::Reader::book(std::size_t index)
{
    if (!list_->packed_)
        return list_->books_[index];
    const PackedBook& book = list_->packedBooks_[index];
    const PackedGroup* group = list_->groups_[book.group].get();
    if (group != group_) {
        // Cleared first so that, if inflating throws, the next call does not take a half-written
        // buffer for the earlier group.
        group_ = nullptr;
        inflateTextInto(group->deflated, group->size, inflated_);
        group_ = group;
    }
    // The offset counts from the start of the group's inflated text, and the view is overwritten
    // when another group is loaded.
    return {book.id, std::string_view(inflated_).substr(book.offset, book.length), book.hasId};
}

void PeerBookList::throwPacked()
{
    throw std::logic_error("The books of a packed list are read through a reader");
}

PeerBookList PeerBookList::fromJson(const ordered_json& elements)
{
    PeerBookList list;
    if (!elements.is_array())
        return list;
    BlockWriter writer;
    for (const auto& element : elements) {
        const auto id = numericId(element);
        // An element without a numeric id is kept with id 0, and hasId tells it apart from a book
        // whose id really is 0.
        writer.add(id.value_or(0), id.has_value(), compact(element));
    }
    list.reserve(elements.size());
    // The entries are appended while the block is being finished; holding the block is what keeps
    // their views valid afterwards.
    list.hold(writer.finish([&](PeerCatalogBook book) { list.append(book); }));
    list.finish();
    return list;
}

// Makes a new reader on each call, so on a packed list each call inflates a whole group. To walk
// many books, one Reader in list order is much cheaper.
ordered_json PeerBookList::bookJson(std::size_t index) const
{
    Reader reader(*this);
    return jsonOfBookText(reader.text(index));
}

ordered_json PeerBookList::toJson() const
{
    ordered_json books = ordered_json::array();
    auto& array = books.get_ref<ordered_json::array_t&>();
    // Sized up front so that the threads assign to separate elements and the array is not
    // reallocated under them.
    array.resize(size());
    const auto decode = [&](std::size_t, std::size_t from, std::size_t to) {
        Reader reader(*this);
        for (std::size_t i = from; i < to; ++i)
            array[i] = jsonOfBookText(reader.text(i));
    };
    inBookListSlices(size(), bookListWorkers(size()), kPackedGroupBooks, decode);
    return books;
}

PeerBookList PeerBookList::packedCopy() const
{
    if (packed_)
        return *this;
    const std::size_t count = books_.size();
    const std::size_t workers = bookListWorkers(count);
    // Slices start at group boundaries, so each slice knows its first group's number.
    std::vector<std::unique_ptr<GroupWriter>> writers(workers);
    const auto pack = [&](std::size_t slice, std::size_t from, std::size_t to) {
        // The writer numbers its groups from the slice's place in the whole list: a slice starting
        // at book 2560 begins with group 40.
        auto writer = std::make_unique<GroupWriter>(from / kPackedGroupBooks);
        for (std::size_t i = from; i < to; ++i)
            writer->add(books_[i].id, books_[i].hasId, books_[i].json());
        // Writes the last, partly filled group. Without it those books would refer to a group that
        // does not exist.
        writer->flush();
        writers[slice] = std::move(writer);
    };
    inBookListSlices(count, workers, kPackedGroupBooks, pack);
    PeerBookList out;
    out.packed_ = true;
    out.idsUnique_ = idsUnique_;
    out.packedBooks_.reserve(count);
    out.groups_.reserve((count + kPackedGroupBooks - 1) / kPackedGroupBooks);
    // Joining in slice order makes each group's index in groups_ equal the number stored in its
    // books.
    for (auto& writer : writers) {
        if (!writer)
            continue;
        out.packedBooks_.insert(out.packedBooks_.end(), writer->books.begin(), writer->books.end());
        out.groups_.insert(out.groups_.end(), writer->groups.begin(), writer->groups.end());
    }
    return out;
}

PeerBookList PeerBookList::unpackedCopy() const
{
    if (!packed_)
        return *this;
    // A large list is read out in slices side by side, a block each.
    const std::size_t count = packedBooks_.size();
    const std::size_t workers = bookListWorkers(count);
    std::vector<std::vector<PeerCatalogBook>> books(workers);
    std::vector<TextBlock> blocks(workers);
    const auto unpack = [&](std::size_t slice, std::size_t from, std::size_t to) {
        if (from == to)
            return;
        // The lengths are summed first so that the block is reserved once and does not regrow
        // while it is filled.
        std::size_t length = 0;
        for (std::size_t i = from; i < to; ++i)
            length += packedBooks_[i].length;
        BlockWriter writer;
        writer.reserve(length);
        Reader reader(*this);
        for (std::size_t i = from; i < to; ++i) {
            const PeerCatalogBook book = reader.book(i);
            // The text is copied into the writer before the reader's next call can overwrite it.
            writer.add(book.id, book.hasId, book.json());
        }
        books[slice].reserve(to - from);
        blocks[slice] = writer.finish([&](PeerCatalogBook book) { books[slice].push_back(book); });
    };
    inBookListSlices(count, workers, kPackedGroupBooks, unpack);
    PeerBookList out;
    out.reserve(count);
    for (std::size_t slice = 0; slice < workers; ++slice) {
        // An empty slice leaves a null block, which hold ignores.
        out.hold(std::move(blocks[slice]));
        out.books_.insert(out.books_.end(), books[slice].begin(), books[slice].end());
    }
    out.idsUnique_ = idsUnique_;
    return out;
}

void PeerBookList::hold(TextBlock block)
{
    requireUnpacked();
    // Blocks are compared by pointer, so lists that share a block add it once.
    if (block && std::find(blocks_.begin(), blocks_.end(), block) == blocks_.end())
        blocks_.push_back(std::move(block));
}

void PeerBookList::extend(const PeerBookList& other)
{
    requireUnpacked();
    // Going through blocks() also makes a packed `other` throw before any book is added.
    for (const auto& block : other.blocks())
        hold(block);
    // idsUnique_ is not updated here; finish has to run after the last list is added.
    books_.insert(books_.end(), other.books_.begin(), other.books_.end());
}

void PeerBookList::finish()
{
    requireUnpacked();
    std::vector<std::int64_t> ids;
    ids.reserve(books_.size());
    for (const auto& book : books_) {
        if (!book.hasId) {
            idsUnique_ = false;
            return;
        }
        ids.push_back(book.id);
    }
    // Sorting a copy of the ids brings equal ones side by side and leaves the books in the peer's
    // order. An empty list counts as unique.
    std::sort(ids.begin(), ids.end());
    idsUnique_ = std::adjacent_find(ids.begin(), ids.end()) == ids.end();
}

// Counts capacity, not just used size. A block or group shared by several lists is counted in full
// for each, so adding up their results overstates the memory in use.
std::size_t PeerBookList::bytes() const
{
    std::size_t total = sizeof(*this) + books_.capacity() * sizeof(PeerCatalogBook) +
                        blocks_.capacity() * sizeof(TextBlock) +
                        packedBooks_.capacity() * sizeof(PackedBook) +
                        groups_.capacity() * sizeof(groups_[0]);
    for (const auto& block : blocks_)
        total += static_cast<std::size_t>(block->capacity()) + 48;
    for (const auto& group : groups_)
        total += sizeof(PackedGroup) + static_cast<std::size_t>(group->deflated.capacity()) + 48;
    return total;
}

PeerBookList PeerBookList::withChanges(const ordered_json& operations) const
{
    PeerBookList next;
    next.packed_ = packed_;
    // Holds from the start: the books copied below are unique already or made so, and applying
    // changes adds no second entry for an id.
    next.idsUnique_ = true;
    if (packed_) {
        next.groups_ = groups_;
        next.packedBooks_ = idsUnique_ ? packedBooks_ : booksWithUniqueIds(packedBooks_);
        // The upserted books' texts go into new groups.
        GroupWriter writer(groups_.size());
        const auto changes = readBookChanges(
            operations, [&](std::int64_t id, std::string text) { writer.add(id, true, text); });
        // Even without usable changes the result may differ from this list, since books without an
        // id and repeated ids have been dropped.
        if (changes.empty())
            return next;
        // Must come before the groups are copied, or the last few upserted books would have no
        // group.
        writer.flush();
        next.groups_.insert(next.groups_.end(), writer.groups.begin(), writer.groups.end());
        applyBookChanges(next.packedBooks_, changes, writer.books);
        next.compactIfWasteful();
        return next;
    }
    next.blocks_ = blocks_;
    next.books_ = idsUnique_ ? books_ : booksWithUniqueIds(books_);
    // The upserted books' texts go into one new block.
    BlockWriter writer;
    const auto changes = readBookChanges(
        operations, [&](std::int64_t id, std::string text) { writer.add(id, true, text); });
    if (changes.empty())
        return next;
    std::vector<PeerCatalogBook> upserted;
    // With deletes alone there is no text to hold, so no empty block is added.
    if (!writer.empty())
        next.hold(writer.finish([&](PeerCatalogBook book) { upserted.push_back(book); }));
    applyBookChanges(next.books_, changes, upserted);
    next.compactIfWasteful();
    return next;
}

void PeerBookList::compactIfWasteful()
{
    std::size_t live = 0;
    std::size_t held = 0;
    if (packed_) {
        for (const auto& book : packedBooks_)
            live += book.length;
        for (const auto& group : groups_)
            held += group->size;
    } else {
        for (const auto& book : books_)
            live += book.json().size();
        for (const auto& block : blocks_)
            held += static_cast<std::size_t>(block->size());
    }
    // Rewriting waits until the held text exceeds the used text by a quarter plus 64 KiB. With
    // 1,000,000 bytes in use, up to 1,315,536 may be held. The fixed part spares small lists from
    // being rewritten after a few changes.
    if (held <= live + live / 4 + 64 * 1024)
        return;
    if (packed_) {
        // Numbered from 0 because the new groups replace the old ones entirely.
        GroupWriter writer(0);
        Reader reader(*this);
        for (std::size_t i = 0; i < packedBooks_.size(); ++i) {
            const PeerCatalogBook book = reader.book(i);
            writer.add(book.id, book.hasId, book.json());
        }
        writer.flush();
        // Replaced only after the loop, as the reader goes through packedBooks_ and groups_ while
        // it runs.
        packedBooks_ = std::move(writer.books);
        groups_ = std::move(writer.groups);
        return;
    }
    BlockWriter writer;
    writer.reserve(live);
    for (const auto& book : books_)
        writer.add(book.id, book.hasId, book.json());
    std::vector<PeerCatalogBook> books;
    books.reserve(books_.size());
    auto block = writer.finish([&](PeerCatalogBook book) { books.push_back(book); });
    // The old blocks are let go after their texts have been copied; other lists that share them
    // keep them alive.
    books_ = std::move(books);
    blocks_ = {std::move(block)};
}

} // namespace vellumora
