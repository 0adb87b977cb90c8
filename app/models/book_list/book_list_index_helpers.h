#pragma once

// What the book list index's sources share: the view of a text's characters and the number of
// parts a pass over the books is done in.

#include <QString>

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <thread>

namespace vellumora::book_list_index_detail {

inline std::u16string_view asView(const QString& text)
{
    return std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()),
                               std::size_t(text.size()));
}

// Threads pay off from some ten thousand books on (below, a pass takes a millisecond or two): a
// list is done in up to four parts side by side, each of 8,192 books at least.
inline std::size_t partsForBooks(std::size_t books)
{
    constexpr std::size_t kBooksPerPart = 8192;
    if (books < 2 * kBooksPerPart)
        return 1;
    // Asked once: the count of processors is read from the system's files each time.
    static const std::size_t processors = std::thread::hardware_concurrency();
    return std::clamp<std::size_t>(std::min(books / kBooksPerPart, processors), 1, 4);
}

} // namespace vellumora::book_list_index_detail
