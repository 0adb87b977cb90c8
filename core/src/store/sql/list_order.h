#pragma once

#include "protocol/records/book_records.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vellumora::core::store {

// Puts books that were written to a byte buffer in storage order into list order (shelf
// position, then id), so that the whole catalogue can be read in one pass over the table instead
// of a walk of the position index with a table seek per row. Books usually sit in the table in
// list order already (new books go last); only a library that was reordered moves bytes.
class ListOrder
{
public:
    // The book just about to be written, starting at `begin` in the buffer.
    void add(const protocol::CoreBook& book, std::size_t begin);
    void add(std::int64_t shelfPosition, std::int32_t id, std::size_t begin);

    // Rearranges the books, which fill the buffer from the first one's begin to `end`.
    void apply(std::uint8_t* data, std::size_t end);

    std::size_t size() const { return rows_.size(); }

private:
    struct Row
    {
        std::int64_t position;
        std::int32_t id;
        std::size_t begin;
    };
    std::vector<Row> rows_;
    bool inOrder_ = true;
};

} // namespace vellumora::core::store
