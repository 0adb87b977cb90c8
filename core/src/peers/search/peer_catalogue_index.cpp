/*
 * Answers substring searches of a peer's stored catalogue from folded text held in memory, so that
 * the stored JSON need not be parsed for each query. A search takes the kept keys when they were
 * made at the current generation and at the copy state its transaction reads; otherwise it builds
 * them from that transaction. Reported changes and keys handed over ready-made act on the same
 * process-wide maps, guarded by one mutex. The mutex is free while keys are built or searched, and
 * shared ownership keeps them alive for a running search after their entry has gone.
 */
#include "core/peers/search/peer_catalogue_index.h"

#include "core/store/sql/text_fold.h"

#include <SQLiteCpp/Statement.h>
#include <nlohmann/json.hpp>
#include <simdjson.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace vellumora::core::peers {

namespace {

using CopyState = CatalogueCopyState;

struct Entry
{
    std::uint64_t generation = 0;
    CopyState state;
    std::shared_ptr<const CatalogueKeys> keys;
    // The value of Indexes::uses when the entry was last stored or found; the smallest one is
    // evicted first.
    std::uint64_t lastUse = 0;
};

using EntryKey = std::pair<const store::Database*, std::int64_t>;

// The maps are keyed by the database object's address, and `mutex` guards every member. Evicting
// an entry leaves its generation in place, so a build already under way still has the right number
// to compare with.
struct Indexes
{
    std::mutex mutex;
    std::map<EntryKey, Entry> entries;
    // Bumped by each reported change; an index made before it is void.
    std::map<EntryKey, std::uint64_t> generations;
    std::uint64_t uses = 0;
};

Indexes& indexes()
{
    static auto* all = new Indexes; // never destroyed: a search may end while the process does
    return *all;
}

// Adds one field and exactly one bound, also for empty text; three calls per book keep field()
// aligned. From empty keys, "Dune", "Herbert" and "" give the bounds 0, 4, 11, 11. Bounds are
// 32-bit, so one text must stay below 4 GiB.
void appendFolded(CatalogueKeys& keys, std::string_view text)
{
    // Without the cast, bytes from 0x80 up would be negative where char is signed, and would pass
    // as ASCII.
    const bool ascii = std::all_of(text.begin(), text.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii) {
        const std::size_t at = keys.text.size();
        keys.text.append(text);
        for (std::size_t i = at; i < keys.text.size(); ++i)
            if (keys.text[i] >= 'A' && keys.text[i] <= 'Z')
                keys.text[i] = static_cast<char>(keys.text[i] - 'A' + 'a');
    } else {
        keys.text += store::foldCase(text);
    }
    keys.bounds.push_back(static_cast<std::uint32_t>(keys.text.size()));
}

// Appends the three searched fields of one book's text. simdjson reads nearly every text; the
// few it refuses (numbers beyond its range) go through the reader the answers are written with.
class FieldReader
{
public:
    void append(CatalogueKeys& keys, std::string_view text)
    {
        std::string_view fields[3];
        simdjson::dom::element document;
        simdjson::dom::object object;
        // `true` lets simdjson copy the text into a padded buffer of its own, as the caller's
        // bytes promise no padding. The views taken from the document hold only until the parser's
        // next parse, so the fields are appended before this call returns.
        if (parser_.parse(text.data(), text.size(), true).get(document)) {
            appendThroughJson(keys, text);
            return;
        }
        if (!document.get_object().get(object)) {
            for (const auto field : object) {
                // A value that is no string becomes empty rather than being skipped, so a later
                // "title": 5 clears an earlier title, as the last value counts.
                std::string_view value;
                if (field.value.get_string().get(value))
                    value = {};
                if (field.key == "title")
                    fields[0] = value;
                else if (field.key == "author")
                    fields[1] = value;
                else if (field.key == "isbn")
                    fields[2] = value;
            }
        }
        for (const auto field : fields)
            appendFolded(keys, field);
    }

private:
    // Parsing without exceptions gives a discarded value for broken JSON; that is no object, so
    // three empty fields are added and the book keeps its place.
    static void appendThroughJson(CatalogueKeys& keys, std::string_view text)
    {
        const auto book = nlohmann::ordered_json::parse(text.begin(), text.end(), nullptr, false);
        for (const char* name : {"title", "author", "isbn"}) {
            const auto it = book.is_object() ? book.find(name) : book.end();
            appendFolded(keys, it != book.end() && it->is_string()
                                   ? std::string_view(it->get_ref<const std::string&>())
                                   : std::string_view());
        }
    }

    // Kept between books so that its buffers are reused. A parser serves one thread at a time,
    // hence one reader per slice in keysOf().
    simdjson::dom::parser parser_;
};

std::shared_ptr<const CatalogueKeys> keysOfCopy(SQLite::Database& c, std::int64_t peerId)
{
    auto keys = std::make_shared<CatalogueKeys>();
    FieldReader reader;
    SQLite::Statement s(c, "SELECT book_id, book_json FROM peer_catalog_books WHERE peer_id = ? "
                           "ORDER BY position");
    s.bind(1, peerId);
    while (s.executeStep()) {
        keys->bookIds.push_back(s.getColumn(0).getInt64());
        // The column's bytes are read in place and hold only until the next step; append() has
        // copied what it needs by then.
        const SQLite::Column column = s.getColumn(1);
        reader.append(*keys, std::string_view(static_cast<const char*>(column.getBlob()),
                                              static_cast<std::size_t>(column.getBytes())));
    }
    // bytes() counts capacity, so spare room left from growing would use up the budget.
    keys->text.shrink_to_fit();
    keys->bookIds.shrink_to_fit();
    keys->bounds.shrink_to_fit();
    return keys;
}

// Lets the least recently used indexes go until the others fit the budget.
void keepWithinBudget(Indexes& all)
{
    // The caller holds the mutex. The sum is taken anew after each eviction: indexes of 80, 60 and
    // 40 MiB make 180, over the 160 allowed, and dropping the oldest, of 80, leaves 100.
    for (;;) {
        std::size_t held = 0;
        auto oldest = all.entries.end();
        for (auto it = all.entries.begin(); it != all.entries.end(); ++it) {
            held += it->second.keys->bytes();
            if (oldest == all.entries.end() || it->second.lastUse < oldest->second.lastUse)
                oldest = it;
        }
        // The last index stays even if it alone exceeds the budget. As callers have just stored
        // theirs with the highest use number, it is the one that survives.
        if (held <= PeerCatalogueIndex::kBudgetBytes || all.entries.size() <= 1)
            return;
        all.entries.erase(oldest);
    }
}

} // namespace

std::size_t CatalogueKeys::bytes() const
{
    return text.capacity() + bounds.capacity() * sizeof(std::uint32_t) +
           sources.capacity() * sizeof(std::uint32_t) + bookIds.capacity() * sizeof(std::int64_t);
}

// Fields are searched one by one, since in the joined text a query could match across the end of a
// title and the start of an author. The query must be folded like the keys.
std::vector<std::size_t> CatalogueKeys::find(std::string_view foldedQuery) const
{
    std::vector<std::size_t> found;
    for (std::size_t i = 0; i < size(); ++i)
        if (foldedQuery.empty() || field(i, 0).find(foldedQuery) != std::string_view::npos ||
            field(i, 1).find(foldedQuery) != std::string_view::npos ||
            field(i, 2).find(foldedQuery) != std::string_view::npos)
            found.push_back(i);
    return found;
}

CatalogueKeys PeerCatalogueIndex::keysOf(const std::vector<RawCatalogBook>& books, bool asStored)
{
    std::vector<std::uint32_t> order;
    std::vector<std::int64_t> ids;
    if (!asStored) {
        order.reserve(books.size());
        ids.reserve(books.size());
        for (std::size_t i = 0; i < books.size(); ++i) {
            order.push_back(static_cast<std::uint32_t>(i));
            ids.push_back(books[i].id);
        }
    } else {
        // One place per id, with the text of its last appearance.
        std::unordered_map<std::int64_t, std::size_t> placeOf;
        placeOf.reserve(books.size());
        for (std::size_t i = 0; i < books.size(); ++i) {
            // emplace leaves an existing id's place alone. Ids 7, 9, 7 give ids {7, 9} and order
            // {2, 1}: book 7 stays first but takes its text from the third entry.
            const auto [it, added] = placeOf.emplace(books[i].id, order.size());
            if (added) {
                order.push_back(static_cast<std::uint32_t>(i));
                ids.push_back(books[i].id);
            } else {
                order[it->second] = static_cast<std::uint32_t>(i);
            }
        }
    }
    const std::size_t count = order.size();
    const std::size_t workers =
        count < 4000 ? 1 : std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 4);
    // Rounded up so that no book is left over: 4001 books on 4 workers make slices of 1001, 1001,
    // 1001 and 998.
    const std::size_t slice = (count + workers - 1) / workers;
    std::vector<CatalogueKeys> parts(workers);
    // Each call writes only its own part and merely reads `order` and `books`, so the threads need
    // no lock.
    const auto readSlice = [&](std::size_t w) {
        FieldReader reader;
        for (std::size_t i = w * slice; i < std::min(count, (w + 1) * slice); ++i)
            reader.append(parts[w], books[order[i]].json);
    };
    std::vector<std::thread> threads;
    for (std::size_t w = 1; w < workers; ++w)
        threads.emplace_back(readSlice, w);
    readSlice(0);
    for (auto& thread : threads)
        thread.join();
    CatalogueKeys keys;
    keys.bookIds = std::move(ids);
    // `order` may be moved only after the joins, because the slices read it.
    keys.sources = std::move(order);
    std::size_t length = 0;
    for (const auto& part : parts)
        length += part.text.size();
    keys.text.reserve(length);
    keys.bounds.reserve(3 * count + 1);
    for (const auto& part : parts) {
        const auto base = static_cast<std::uint32_t>(keys.text.size());
        keys.text.append(part.text);
        // Starts at 1 because each part begins with its own 0, while the joined keys already have
        // theirs. With a base of 11, a part's bounds 0, 4, 9 add 15 and 20.
        for (std::size_t b = 1; b < part.bounds.size(); ++b)
            keys.bounds.push_back(base + part.bounds[b]);
    }
    return keys;
}

std::vector<std::int64_t> PeerCatalogueIndex::matching(const store::Database& db,
                                                       SQLite::Database& c, std::int64_t peerId,
                                                       std::string_view foldedQuery)
{
    auto& all = indexes();
    const EntryKey key{&db, peerId};
    // The state comes from the caller's snapshot. A reader whose transaction began before a change
    // may see the new generation yet store keys of the old copy; the old state kept with them
    // stops later readers from using them.
    const CopyState state = PeerCatalogStore::stateIn(c, peerId);
    std::shared_ptr<const CatalogueKeys> keys;
    std::uint64_t generation = 0;
    {
        std::lock_guard lock(all.mutex);
        generation = all.generations[key];
        const auto it = all.entries.find(key);
        if (it != all.entries.end() && it->second.generation == generation &&
            it->second.state == state) {
            it->second.lastUse = ++all.uses;
            keys = it->second.keys;
        }
    }
    if (!keys) {
        // Two searches may build the same keys at once, as the lock is not held here; the later
        // one to finish replaces the other's entry.
        keys = keysOfCopy(c, peerId);
        std::lock_guard lock(all.mutex);
        // A change reported while it was made leaves it unkept: the next search makes it anew.
        if (all.generations[key] == generation) {
            all.entries[key] = Entry{generation, state, keys, ++all.uses};
            keepWithinBudget(all);
        }
    }
    std::vector<std::int64_t> ids;
    for (const auto place : keys->find(foldedQuery))
        ids.push_back(keys->bookIds[place]);
    return ids;
}

void PeerCatalogueIndex::changed(const store::Database& db, std::int64_t peerId)
{
    auto& all = indexes();
    std::lock_guard lock(all.mutex);
    const EntryKey key{&db, peerId};
    // Erasing alone would miss a build in progress, which has no entry yet; the new number keeps
    // matching() from storing its result.
    ++all.generations[key];
    all.entries.erase(key);
}

// Stores the keys under the generation current now, so it has to follow the changed() call for the
// same write; a changed() coming later would drop them. Null keys leave the present entry as it
// is.
void PeerCatalogueIndex::adopt(const store::Database& db, std::int64_t peerId,
                               const CatalogueCopyState& state, std::shared_ptr<const Keys> keys)
{
    if (!keys)
        return;
    auto& all = indexes();
    std::lock_guard lock(all.mutex);
    const EntryKey key{&db, peerId};
    all.entries[key] = Entry{all.generations[key], state, std::move(keys), ++all.uses};
    keepWithinBudget(all);
}

std::size_t PeerCatalogueIndex::heldBytes()
{
    // Keys already evicted but still in use by a running search are not counted.
    auto& all = indexes();
    std::lock_guard lock(all.mutex);
    std::size_t held = 0;
    for (const auto& [key, entry] : all.entries)
        held += entry.keys->bytes();
    return held;
}

} // namespace vellumora::core::peers
