// A list read from a stream of books, packed on a few threads while it is read.

#include "services/peers/peer_book_list.h"
#include "services/peers/peer_book_list_group_writer.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <map>
#include <mutex>
#include <thread>

namespace vellumora {

namespace {

// Books handed to one packer at a time: whole groups, so that each run knows its first group.
constexpr std::size_t kPackingRunBooks = 64 * PeerBookList::kPackedGroupBooks;
// Packers beside the reader: its pace is about that of three deflating threads.
constexpr std::size_t kMostPackers = 3;

} // namespace

struct PeerBookList::PackingBuilder::Packers
{
    struct Run
    {
        std::size_t index = 0;
        std::vector<PeerCatalogBook> books;
    };

    explicit Packers(std::size_t count)
    {
        for (std::size_t i = 0; i < count; ++i)
            threads.emplace_back([this] { work(); });
    }
    ~Packers() { stop(); }

    void add(Run run)
    {
        {
            std::lock_guard lock(mutex);
            waiting.push_back(std::move(run));
        }
        wake.notify_one();
    }
    // Waits for the runs handed over; their writers by run, or the first failure rethrown.
    std::map<std::size_t, std::unique_ptr<GroupWriter>> take()
    {
        stop();
        if (failure)
            std::rethrow_exception(failure);
        return std::move(packed);
    }

private:
    void stop()
    {
        {
            std::lock_guard lock(mutex);
            closed = true;
        }
        wake.notify_all();
        for (auto& thread : threads)
            thread.join();
        threads.clear();
    }
    void work()
    {
        for (;;) {
            Run run;
            {
                std::unique_lock lock(mutex);
                wake.wait(lock, [this] { return closed || !waiting.empty(); });
                if (waiting.empty())
                    return;
                run = std::move(waiting.front());
                waiting.pop_front();
            }
            try {
                auto writer = std::make_unique<GroupWriter>(run.index *
                                                            (kPackingRunBooks / kPackedGroupBooks));
                for (const PeerCatalogBook& book : run.books)
                    writer->add(book.id, book.hasId, book.json());
                writer->flush();
                std::lock_guard lock(mutex);
                packed.emplace(run.index, std::move(writer));
            } catch (...) {
                std::lock_guard lock(mutex);
                if (!failure)
                    failure = std::current_exception();
            }
        }
    }

    std::vector<std::thread> threads;
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Run> waiting;
    bool closed = false;
    std::map<std::size_t, std::unique_ptr<GroupWriter>> packed;
    std::exception_ptr failure;
};

PeerBookList::PackingBuilder::PackingBuilder() = default;

PeerBookList::PackingBuilder::~PackingBuilder() = default;

void PeerBookList::PackingBuilder::append(PeerCatalogBook book)
{
    list_.append(book);
    run_.push_back(book);
    if (run_.size() == kPackingRunBooks)
        handOver();
}

void PeerBookList::PackingBuilder::handOver()
{
    if (!packers_) {
        const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
        packers_ = std::make_unique<Packers>(std::clamp<std::size_t>(cores - 1, 1, kMostPackers));
    }
    const std::size_t index = list_.size() / kPackingRunBooks - 1;
    packers_->add({index, std::exchange(run_, {})});
}

std::pair<PeerBookList, PeerBookList> PeerBookList::PackingBuilder::finish()
{
    list_.finish();
    // A list too short for a run of its own is packed as any other.
    if (!packers_) {
        PeerBookList packed = list_.packedCopy();
        return {std::move(list_), std::move(packed)};
    }
    // The last, partial run is packed here while the packers finish theirs.
    const std::size_t last = list_.size() / kPackingRunBooks;
    GroupWriter tail(last * (kPackingRunBooks / kPackedGroupBooks));
    for (const PeerCatalogBook& book : run_)
        tail.add(book.id, book.hasId, book.json());
    tail.flush();
    run_ = {};
    auto runs = packers_->take();
    PeerBookList packed;
    packed.packed_ = true;
    packed.idsUnique_ = list_.idsUnique_;
    packed.packedBooks_.reserve(list_.size());
    packed.groups_.reserve((list_.size() + kPackedGroupBooks - 1) / kPackedGroupBooks);
    const auto add = [&packed](GroupWriter& writer) {
        packed.packedBooks_.insert(packed.packedBooks_.end(), writer.books.begin(),
                                   writer.books.end());
        packed.groups_.insert(packed.groups_.end(), writer.groups.begin(), writer.groups.end());
    };
    for (auto& [index, writer] : runs)
        add(*writer);
    add(tail);
    return {std::move(list_), std::move(packed)};
}

} // namespace vellumora
