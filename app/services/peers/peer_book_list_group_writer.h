#pragma once

// The writer of a packed PeerBookList's groups, shared by the list and its packing builder.

#include "services/peers/peer_book_list.h"
#include "utils/text/text_deflate.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vellumora {

// Texts of books laid end to end and deflated every kPackedGroupBooks books.
class PeerBookList::GroupWriter
{
public:
    explicit GroupWriter(std::size_t firstGroup) : next_(static_cast<std::uint32_t>(firstGroup)) {}
    void add(std::int64_t id, bool hasId, std::string_view text)
    {
        books.push_back({id, next_, static_cast<std::uint32_t>(text_.size()),
                         static_cast<std::uint32_t>(text.size()), hasId});
        text_.append(text);
        if (++inGroup_ == kPackedGroupBooks)
            flush();
    }
    // Deflates the books added since the last group into one.
    void flush()
    {
        if (inGroup_ == 0)
            return;
        auto group = std::make_shared<PackedGroup>();
        group->deflated = deflateText(text_);
        group->size = static_cast<std::uint32_t>(text_.size());
        groups.push_back(std::move(group));
        text_.clear();
        inGroup_ = 0;
        ++next_;
    }

    std::vector<std::shared_ptr<const PackedGroup>> groups;
    std::vector<PackedBook> books;

private:
    std::string text_;
    std::size_t inGroup_ = 0;
    std::uint32_t next_;
};

} // namespace vellumora
