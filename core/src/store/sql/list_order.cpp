/*
 * Sorts variable-length rows inside an already written byte buffer by shelf position, then id. The
 * caller reports each row's start offset through add as it writes, then calls apply with the
 * offset where the last row ends. Rows must lie back to back in the order they were added, because
 * each length is derived from the next row's start.
 */
#include "core/store/sql/list_order.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace vellumora::core::store {

namespace {
bool before(std::int64_t position, std::int32_t id, std::int64_t otherPosition,
            std::int32_t otherId)
{
    return position != otherPosition ? position < otherPosition : id < otherId;
}
} // namespace

void ListOrder::add(const protocol::CoreBook& book, std::size_t begin)
{
    add(book.shelfPosition.value_or(0), book.id.value_or(0), begin);
}

void ListOrder::add(std::int64_t shelfPosition, std::int32_t id, std::size_t begin)
{
    const Row row{shelfPosition, id, begin};
    // Comparing with the last row is enough: if no neighbours are out of order, the whole list is
    // sorted and apply can skip the copy.
    if (!rows_.empty() && before(row.position, row.id, rows_.back().position, rows_.back().id))
        inOrder_ = false;
    rows_.push_back(row);
}

void ListOrder::apply(std::uint8_t* data, std::size_t end)
{
    if (inOrder_ || rows_.empty())
        return;
    const std::size_t first = rows_.front().begin;
    const std::size_t length = end - first;
    // Rows are read from a copy because writing one at its new place may overwrite another not yet
    // moved.
    std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[length]);
    std::memcpy(copy.get(), data + first, length);
    // Each row's length, taken before the rows change places.
    std::vector<std::size_t> lengths(rows_.size());
    for (std::size_t i = 0; i < rows_.size(); ++i)
        lengths[i] = (i + 1 < rows_.size() ? rows_[i + 1].begin : end) - rows_[i].begin;
    std::vector<std::size_t> order(rows_.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(), [this](std::size_t a, std::size_t b) {
        return before(rows_[a].position, rows_[a].id, rows_[b].position, rows_[b].id);
    });
    // Rows starting at 10, 30 and 35 with end 50 have lengths 20, 5 and 15; in the order 2, 0, 1
    // they land at 10, 25 and 45.
    std::size_t at = first;
    for (const std::size_t i : order) {
        std::memcpy(data + at, copy.get() + (rows_[i].begin - first), lengths[i]);
        at += lengths[i];
    }
}

} // namespace vellumora::core::store
