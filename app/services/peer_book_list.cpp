/*
 * Holds a catalogue as small entries that point into shared, immutable text blocks. Texts are
 * first gathered by a writer, which turns them into a block and hands out the views; the list must
 * then hold that block, or the views dangle. Applying changes copies the entries, shares the old
 * blocks, adds one block for the upserted texts, and rewrites the lot into a single block once too
 * much unused text is being kept alive. The uniqueness flag decides whether the entries can be
 * copied as they are.
 */
#include "services/peer_book_list.h"

#include <algorithm>
#include <optional>
#include <thread>
#include <unordered_map>

namespace vellumora {

using nlohmann::ordered_json;

namespace {

// Bytes that are not valid UTF-8 are replaced; with the default handler, dump would throw on them
// and one bad text would fail the whole list.
std::string compact(const ordered_json& json)
{
    return json.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
}

// A fractional id is cut towards zero, so 12.9 gives 12. An id sent as the text "12" does not
// count as numeric.
std::optional<std::int64_t> numericId(const ordered_json& book)
{
    if (!book.is_object())
        return std::nullopt;
    const auto it = book.find("id");
    if (it == book.end() || !it->is_number())
        return std::nullopt;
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
        // Offsets are stored, not pointers, because a later append may move the buffer. Adding {}
        // and then {"id":7} records offset 0 with length 2, then offset 2 with length 8.
        pending_.push_back({id, hasId, static_cast<std::size_t>(text_.size()), text.size()});
        text_.append(text.data(), static_cast<qsizetype>(text.size()));
    }
    bool empty() const { return pending_.empty(); }
    // The books, pointing into the finished block, handed to `sink` in the order they were added.
    template <class Sink> PeerBookList::TextBlock finish(Sink sink)
    {
        // Spare room above an eighth of the text is given back: 800 bytes in a capacity of 900
        // stay, in 901 they are squeezed. This has to come before the views are made, since
        // squeezing can move the bytes.
        if (text_.capacity() > text_.size() + text_.size() / 8)
            text_.squeeze();
        // The text is moved out here, so a writer can be finished once; the offsets would not fit
        // a second, empty block.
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

} // namespace

PeerBookList PeerBookList::fromJson(const ordered_json& elements)
{
    PeerBookList list;
    if (!elements.is_array())
        return list;
    BlockWriter writer;
    for (const auto& element : elements) {
        const auto id = numericId(element);
        writer.add(id.value_or(0), id.has_value(), compact(element));
    }
    list.reserve(elements.size());
    // The sink appends the views while the block is being finished, and hold() then takes the
    // returned block so that they stay valid after the writer is gone.
    list.hold(writer.finish([&](PeerCatalogBook book) { list.append(book); }));
    list.finish();
    return list;
}

ordered_json PeerBookList::bookJson(std::size_t index) const
{
    const auto& text = books_[index].json;
    // With exceptions off, a failed parse yields a discarded value, which is turned into a plain
    // null below.
    auto parsed = ordered_json::parse(text.begin(), text.end(), nullptr, false);
    return parsed.is_discarded() ? ordered_json() : parsed;
}

ordered_json PeerBookList::toJson() const
{
    ordered_json books = ordered_json::array();
    auto& array = books.get_ref<ordered_json::array_t&>();
    // Sized before the threads start, so each one writes to its own slots without a lock. Growing
    // the array from the threads would be a race.
    array.resize(books_.size());
    const auto decode = [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i)
            array[i] = bookJson(i);
    };
    // hardware_concurrency() may return 0 when the count is unknown; the clamp makes that one
    // worker.
    const std::size_t workers =
        books_.size() < 4000 ? 1
                             : std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 4);
    // Rounded up so no book is left over: 4001 books and 4 workers give slices of 1001, and the
    // last one stops at 4001 through the min. The calling thread decodes the first slice itself.
    const std::size_t slice = (books_.size() + workers - 1) / workers;
    std::vector<std::thread> threads;
    for (std::size_t w = 1; w < workers; ++w)
        threads.emplace_back(decode, std::min(books_.size(), w * slice),
                             std::min(books_.size(), (w + 1) * slice));
    decode(0, std::min(books_.size(), slice));
    // The threads write into a local array through a reference, so they must end before it is
    // returned.
    for (auto& thread : threads)
        thread.join();
    return books;
}

void PeerBookList::hold(TextBlock block)
{
    // A block is kept once per list, so bytes() does not count it twice here.
    if (block && std::find(blocks_.begin(), blocks_.end(), block) == blocks_.end())
        blocks_.push_back(std::move(block));
}

// The uniqueness flag is left as it was, so finish() has to run after the last list has been
// added.
void PeerBookList::extend(const PeerBookList& other)
{
    for (const auto& block : other.blocks_)
        hold(block);
    books_.insert(books_.end(), other.books_.begin(), other.books_.end());
}

void PeerBookList::finish()
{
    std::vector<std::int64_t> ids;
    ids.reserve(books_.size());
    for (const auto& book : books_) {
        if (!book.hasId) {
            idsUnique_ = false;
            return;
        }
        ids.push_back(book.id);
    }
    // Sorting a copy brings equal ids next to each other (5, 2, 5 becomes 2, 5, 5) and leaves the
    // order of the books alone.
    std::sort(ids.begin(), ids.end());
    idsUnique_ = std::adjacent_find(ids.begin(), ids.end()) == ids.end();
}

// Blocks are counted in full even when other lists share them, so adding up several lists can
// exceed the memory really in use.
std::size_t PeerBookList::bytes() const
{
    std::size_t total = sizeof(*this) + books_.capacity() * sizeof(PeerCatalogBook) +
                        blocks_.capacity() * sizeof(TextBlock);
    for (const auto& block : blocks_)
        total += static_cast<std::size_t>(block->capacity()) + 48;
    return total;
}

PeerBookList PeerBookList::withChanges(const ordered_json& operations) const
{
    PeerBookList next;
    next.blocks_ = blocks_;
    // Unique ids mean there is nothing to drop or merge, so the entries are copied in one go.
    if (idsUnique_) {
        next.books_ = books_;
    } else {
        std::unordered_map<std::int64_t, std::size_t> at;
        next.books_.reserve(books_.size());
        for (const auto& book : books_) {
            if (!book.hasId)
                continue;
            // For the ids 7, 9, 7 the third book finds slot 0 taken and replaces it, which leaves
            // the later 7 followed by 9.
            const auto [it, fresh] = at.try_emplace(book.id, next.books_.size());
            if (fresh)
                next.books_.push_back(book);
            else
                next.books_[it->second] = book;
        }
    }
    // True from here on: books without an id are gone, duplicates are merged, and the steps below
    // append an id only when it is absent.
    next.idsUnique_ = true;

    // The operations read once; the upserted books' texts go into one new block.
    struct Change
    {
        bool remove;
        std::int64_t id;
    };
    std::vector<Change> changes;
    BlockWriter writer;
    if (operations.is_array()) {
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
                if (const auto id = numericId(*book)) {
                    // The change and its text are added together, so the n-th upsert in `changes`
                    // matches the n-th book the writer hands back.
                    changes.push_back({false, *id});
                    writer.add(*id, true, compact(*book));
                }
            }
        }
    }
    if (changes.empty())
        return next;

    std::vector<PeerCatalogBook> upserted;
    if (!writer.empty())
        next.hold(writer.finish([&](PeerCatalogBook book) { upserted.push_back(book); }));

    // Where the books the operations name are now: one pass over the list.
    constexpr std::size_t kAbsent = static_cast<std::size_t>(-1);
    std::unordered_map<std::int64_t, std::size_t> position;
    for (const auto& change : changes)
        position.emplace(change.id, kAbsent);
    for (std::size_t i = 0; i < next.books_.size(); ++i) {
        const auto it = position.find(next.books_[i].id);
        if (it != position.end())
            it->second = i;
    }
    bool removed = false;
    auto upsertedBook = upserted.begin();
    for (const auto& change : changes) {
        auto& at = position[change.id];
        if (change.remove) {
            // Erasing at once would shift the books behind it and make the stored positions wrong.
            if (at != kAbsent) {
                // Marked here, squeezed out below.
                next.books_[at].hasId = false;
                at = kAbsent;
                removed = true;
            }
            continue;
        }
        // Must advance for each upsert, even when the id came up before, to stay in step with
        // `changes`.
        const PeerCatalogBook book = *upsertedBook++;
        if (at != kAbsent) {
            next.books_[at] = book;
        } else {
            // An id deleted and then upserted in the same set goes last: 1, 2, 3 with 2 deleted
            // and sent again ends as 1, 3, 2.
            at = next.books_.size();
            next.books_.push_back(book);
        }
    }
    if (removed)
        std::erase_if(next.books_, [](const PeerCatalogBook& book) { return !book.hasId; });
    // Comes after the erase, so the texts of removed books count as unused.
    next.compactIfWasteful();
    return next;
}

void PeerBookList::compactIfWasteful()
{
    std::size_t live = 0;
    for (const auto& book : books_)
        live += book.json.size();
    std::size_t held = 0;
    for (const auto& block : blocks_)
        held += static_cast<std::size_t>(block->size());
    // For 400,000 bytes in use, up to 565,536 may be held (a quarter more plus 64 KiB) before the
    // texts are copied. The fixed part keeps small lists from being rewritten after each change.
    if (held <= live + live / 4 + 64 * 1024)
        return;
    BlockWriter writer;
    writer.reserve(live);
    for (const auto& book : books_)
        writer.add(book.id, book.hasId, book.json);
    std::vector<PeerCatalogBook> books;
    books.reserve(books_.size());
    auto block = writer.finish([&](PeerCatalogBook book) { books.push_back(book); });
    books_ = std::move(books);
    // Lets go of the old blocks once their texts are copied. Another list that shares them keeps
    // them alive through its own pointers.
    blocks_ = {std::move(block)};
}

} // namespace vellumora
