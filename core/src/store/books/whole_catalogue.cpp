#include "core/store/books/whole_catalogue.h"

#include "core/store/books/book_repository.h"
#include "core/store/sql/list_order.h"

#include <SQLiteCpp/Exception.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>
#include <new>
#include <thread>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace vellumora::core::store {

namespace {

constexpr std::size_t kMostCatalogueSlices = 4;

// Where one book of a slice begins in that slice's bytes, for the list order.
struct CatalogueRowAt
{
    std::int64_t position;
    std::int32_t id;
    std::size_t begin;
};

// A writer over a room of the reply; past its end it continues in a block of its own.
class SliceWriter : public wire::Writer
{
public:
    SliceWriter(std::uint8_t* room, std::size_t capacity)
        : wire::Writer(room, static_cast<std::int32_t>(capacity), &grow, this), room_(room)
    {
    }
    ~SliceWriter()
    {
        if (!inRoom())
            std::free(data());
    }
    SliceWriter(const SliceWriter&) = delete;
    SliceWriter& operator=(const SliceWriter&) = delete;

    bool inRoom() const { return data() == room_; }
    // Continues in a block of its own.
    void leaveRoom()
    {
        std::uint8_t* own = grow(this, data(), capacity(), std::max<std::int32_t>(size(), 1));
        reseat(own, std::max<std::int32_t>(size(), 1), size());
    }

private:
    static std::uint8_t* grow(void* context, std::uint8_t* data, std::int32_t oldCapacity,
                              std::int32_t newCapacity)
    {
        auto* self = static_cast<SliceWriter*>(context);
        if (data != self->room_)
            return wire::HeapWriter::growHeap(nullptr, data, oldCapacity, newCapacity);
        auto* own = static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(newCapacity)));
        if (!own)
            throw std::bad_alloc();
        std::memcpy(own, data, static_cast<std::size_t>(self->size()));
        return own;
    }

    std::uint8_t* room_;
};

// Hands back the whole pages between `from` and `to`: the rooms' pages above the packed slices
// were touched while the slices were written and hold nothing now, and the reply stays resident
// while the application reads it.
void releasePagesBetween(std::uint8_t* from, std::uint8_t* to)
{
#if defined(__linux__)
    static const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto begin = (reinterpret_cast<std::uintptr_t>(from) + page - 1) & ~(page - 1);
    const auto end = reinterpret_cast<std::uintptr_t>(to) & ~(page - 1);
    if (end > begin)
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_DONTNEED);
#else
    (void)from;
    (void)to;
#endif
}

// One range of ids [from, to) written into `out`, the rows' places noted (about `expected`).
void writeCatalogueSlice(SQLite::Database& connection, wire::Writer& out, std::int64_t from,
                         std::int64_t to, std::size_t expected, std::vector<CatalogueRowAt>& rows)
{
    rows.reserve(expected + expected / 8);
    // One pass never reads a page twice: a cache of SQLite's usual 2 MB would only leave that
    // much freed memory behind on each thread, resident until the allocator is trimmed.
    connection.exec("PRAGMA cache_size = -128");
    struct RestoreCache
    {
        SQLite::Database& connection;
        ~RestoreCache()
        {
            try {
                connection.exec("PRAGMA cache_size = -2000");
            } catch (const SQLite::Exception&) {
                // Only how much the connection caches.
            }
        }
    } restore{connection};
    BookRepository::encodeStoredIn(
        connection, out,
        [&](std::int64_t position, std::int32_t id, std::size_t at) {
            rows.push_back({position, id, at});
        },
        from, to);
}

} // namespace

void writeWholeCatalogue(Database& db, wire::Writer& reply,
                         const std::function<void(SQLite::Database&)>& before,
                         std::size_t booksPerSlice)
{
    // The reply is sized up front for the books as they were the last time (room never written
    // costs no memory), so that it never grows by copying.
    static std::atomic<std::size_t> bytesPerBook{512};
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    // Each slice needs a connection of its own; ask for them before knowing how many are used
    // (an unused one costs nothing but its lease).
    db.readTogether(
        std::min(kMostCatalogueSlices, cores),
        [&](const std::vector<SQLite::Database*>& connections) {
            SQLite::Database& first = *connections.front();
            if (before)
                before(first);
            const auto countAt = static_cast<std::size_t>(reply.size());
            reply.putCount(0);
            const auto books = static_cast<std::size_t>(BookRepository::countIn(first));
            const std::size_t perBook = bytesPerBook.load();

            std::size_t slices = std::clamp<std::size_t>(
                books / std::max<std::size_t>(1, booksPerSlice), 1, connections.size());
            std::int64_t lowest = 0, highest = 0;
            if (slices > 1) {
                SQLite::Statement range(first, "SELECT min(id), max(id) FROM books");
                range.executeStep();
                lowest = range.getColumn(0).getInt64();
                highest = range.getColumn(1).getInt64();
                if (highest - lowest < static_cast<std::int64_t>(slices))
                    slices = 1;
            }
            // Slice i holds ids [bounds[i], bounds[i + 1]); the first and last are
            // open-ended.
            std::vector<std::int64_t> bounds(slices + 1);
            bounds.front() = std::numeric_limits<std::int64_t>::min();
            bounds.back() = std::numeric_limits<std::int64_t>::max();
            for (std::size_t i = 1; i < slices; ++i)
                bounds[i] = lowest + (highest - lowest + 1) * static_cast<std::int64_t>(i) /
                                         static_cast<std::int64_t>(slices);

            // Each slice is written on a thread of its own into a room of the reply sized for
            // it, so that the slices need only be moved together afterwards, in memory already
            // touched, rather than copied from buffers of their own. A slice that outgrows its
            // room continues in a buffer of its own.
            const std::size_t room = (books / slices + 1) * (perBook + perBook / 4) + 4096;
            const auto listAt = static_cast<std::size_t>(reply.size());
            reply.reserve(listAt + slices * room + 1);
            std::uint8_t* const base = reply.data();
            std::vector<std::vector<CatalogueRowAt>> rows(slices);
            std::vector<std::unique_ptr<SliceWriter>> parts(slices);
            std::vector<std::exception_ptr> failures(slices);
            std::vector<std::thread> threads;
            for (std::size_t i = 0; i < slices; ++i)
                parts[i] = std::make_unique<SliceWriter>(base + listAt + i * room, room);
            const auto write = [&](std::size_t i) {
                try {
                    writeCatalogueSlice(*connections[i], *parts[i], bounds[i], bounds[i + 1],
                                        books / slices, rows[i]);
                } catch (...) {
                    failures[i] = std::current_exception();
                }
            };
            for (std::size_t i = 1; i < slices; ++i)
                threads.emplace_back(write, i);
            write(0);
            for (auto& thread : threads)
                thread.join();
            for (const auto& failure : failures)
                if (failure)
                    std::rethrow_exception(failure);

            // Once a slice has outgrown its room, the reply may have to grow, and moving it in
            // place would overwrite the slices after it: then every slice leaves its room first.
            std::size_t total = listAt;
            bool outgrown = false;
            for (const auto& part : parts) {
                total += static_cast<std::size_t>(part->size());
                outgrown = outgrown || !part->inRoom();
            }
            if (outgrown) {
                for (auto& part : parts)
                    if (part->inRoom())
                        part->leaveRoom();
                reply.reserve(total + 1);
            }
            std::uint8_t* const into = reply.data();
            // In their rooms, the last slice reaches highest.
            const std::size_t touched =
                outgrown
                    ? 0
                    : listAt + (slices - 1) * room + static_cast<std::size_t>(parts.back()->size());
            ListOrder order;
            std::size_t end = listAt;
            for (std::size_t i = 0; i < slices; ++i) {
                for (const CatalogueRowAt& row : rows[i])
                    order.add(row.position, row.id, end + row.begin);
                const auto size = static_cast<std::size_t>(parts[i]->size());
                if (parts[i]->data() != into + end)
                    std::memmove(into + end, parts[i]->data(), size);
                end += size;
                parts[i].reset(); // a buffer of its own goes before the next one is moved
            }
            reply.extend(end - listAt);
            releasePagesBetween(into + end, into + touched);
            order.apply(reply.data(), static_cast<std::size_t>(reply.size()));
            const auto count = static_cast<std::uint32_t>(order.size());
            std::memcpy(reply.data() + countAt, &count, sizeof count);
            if (count > 0)
                bytesPerBook = std::max<std::size_t>(
                    64, (static_cast<std::size_t>(reply.size()) - countAt) / count);
        });
}

} // namespace vellumora::core::store
