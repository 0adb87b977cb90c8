#include "models/book_list/book_text_store.h"

#include "utils/text/text_deflate.h"

#include <algorithm>

namespace vellumora {

namespace {

// About a hundred summaries: unpacking one block to show one text takes a few microseconds.
constexpr std::size_t kTextBlockBytes = 16 * 1024;

std::mutex& sealedStoresMutex()
{
    static std::mutex m;
    return m;
}

// Stores sealed and not yet compressed; a store leaves the list when it goes.
std::vector<BookTextStore*>& sealedStores()
{
    static std::vector<BookTextStore*> stores;
    return stores;
}

} // namespace

std::uint32_t BookTextStore::append(std::string_view utf8)
{
    const std::lock_guard lock(mutex_);
    // A block is full when the next text would not fit (a longer text gets a block of its own):
    // its room is never outgrown.
    if (blocks_.empty() || (!blocks_.back()->raw.empty() &&
                            blocks_.back()->raw.size() + utf8.size() > kTextBlockBytes)) {
        auto block = std::make_unique<Block>();
        block->firstText = count_;
        block->raw.reserve(std::max(kTextBlockBytes, utf8.size()));
        blocks_.push_back(std::move(block));
    }
    Block& block = *blocks_.back();
    block.raw.append(utf8);
    block.ends.push_back(std::uint32_t(block.raw.size()));
    return count_++;
}

void BookTextStore::seal()
{
    {
        const std::lock_guard lock(mutex_);
        if (blocks_.empty())
            return;
    }
    const std::lock_guard lock(sealedStoresMutex());
    sealedStores().push_back(this);
}

bool BookTextStore::retainIfAlive()
{
    int refs = refs_.load(std::memory_order_relaxed);
    while (refs > 0) {
        if (refs_.compare_exchange_weak(refs, refs + 1, std::memory_order_acq_rel))
            return true;
    }
    return false;
}

BookTextStore::~BookTextStore()
{
    const std::lock_guard lock(sealedStoresMutex());
    auto& stores = sealedStores();
    stores.erase(std::remove(stores.begin(), stores.end(), this), stores.end());
}

std::string BookTextStore::text(std::uint32_t index) const
{
    const std::lock_guard lock(mutex_);
    const auto after = std::upper_bound(
        blocks_.begin(), blocks_.end(), index,
        [](std::uint32_t i, const std::unique_ptr<Block>& b) { return i < b->firstText; });
    if (after == blocks_.begin())
        return {};
    const int at = int(after - blocks_.begin()) - 1;
    const Block& block = *blocks_[std::size_t(at)];
    const std::size_t i = index - block.firstText;
    if (i >= block.ends.size())
        return {};
    std::string_view raw = block.raw;
    if (block.isPacked) {
        if (unpackedBlock_ != at) {
            unpackedBlock_ = -1;
            inflateTextInto(block.packed, block.ends.back(), unpacked_);
            unpackedBlock_ = at;
        }
        raw = unpacked_;
    }
    const std::uint32_t begin = i == 0 ? 0 : block.ends[i - 1];
    return std::string(raw.substr(begin, block.ends[i] - begin));
}

void BookTextStore::compressAll()
{
    // Appends are over: the raw texts change only here, under the lock.
    for (std::size_t b = 0; b < blocks_.size(); ++b) {
        Block& block = *blocks_[b];
        if (block.isPacked || block.raw.empty())
            continue;
        QByteArray packed;
        try {
            packed = deflateText(block.raw);
        } catch (const std::exception&) {
            // Out of memory in zlib: the block stays raw, as one that would not shrink.
        }
        const std::lock_guard lock(mutex_);
        block.ends.shrink_to_fit();
        if (packed.isEmpty() || std::size_t(packed.size()) >= block.raw.size()) {
            block.raw.shrink_to_fit();
            continue;
        }
        block.packed = std::move(packed);
        block.isPacked = true;
        std::string().swap(block.raw);
    }
}

void BookTextStore::compressSealed()
{
    // Taken while the list's lock keeps them from going; one whose last reference is being
    // dropped just then is left to go.
    std::vector<BookTextStore*> stores;
    {
        const std::lock_guard lock(sealedStoresMutex());
        for (BookTextStore* store : sealedStores()) {
            if (store->retainIfAlive())
                stores.push_back(store);
        }
        sealedStores().clear();
    }
    for (BookTextStore* store : stores) {
        store->compressAll();
        store->release();
    }
}

} // namespace vellumora
