#pragma once

#include <QByteArray>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace vellumora {

// The long texts of a long list's books that the list itself never reads (the summaries), kept
// apart from the records: appended while the list is built, then compressed in blocks of a few
// dozen texts once the list is in use (compressLater), and read back one at a time by the screens
// that show one. Any thread may read; one thread appends. Counted: freed with the last block of
// records that refers to it.
class BookTextStore
{
public:
    BookTextStore() = default;
    BookTextStore(const BookTextStore&) = delete;
    BookTextStore& operator=(const BookTextStore&) = delete;

    void retain() { refs_.fetch_add(1, std::memory_order_relaxed); }
    void release()
    {
        if (refs_.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete this;
    }

    // The number of the text kept; the builder's thread only.
    std::uint32_t append(std::string_view utf8);
    // No more texts: the store waits for compressSealed().
    void seal();
    // The text of that number, as appended.
    std::string text(std::uint32_t index) const;

    // Compresses every sealed store that is still raw; called off the interface thread once a
    // list has been handed over (the catalogue thread's clean-up after a load).
    static void compressSealed();

private:
    struct Block
    {
        std::uint32_t firstText = 0;
        std::vector<std::uint32_t> ends; // where each text ends in the raw form
        std::string raw;                 // until compressed (and when that would not save)
        QByteArray packed;
        bool isPacked = false;
    };

    ~BookTextStore();
    bool retainIfAlive();
    void compressAll();

    std::atomic<int> refs_{1};
    mutable std::mutex mutex_;
    std::vector<std::unique_ptr<Block>> blocks_;
    std::uint32_t count_ = 0;
    // The block read last, unpacked: a pass over a list reads each block once.
    mutable int unpackedBlock_ = -1;
    mutable std::string unpacked_;
};

} // namespace vellumora
