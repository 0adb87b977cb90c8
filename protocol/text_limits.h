#pragma once

#include <cstddef>

namespace vellumora::protocol {

// The longest texts the core stores, whichever way they come in; the core refuses longer ones
// (core/src/store/sql/text_limits.h), and the application holds what it reads from outside (a
// shared reading list) to the same, so that a list the preview shows is one the core takes.
struct StoredTextLimits
{
    // A text: a title, a name, an address, a date...
    static constexpr std::size_t kMaxTextBytes = 4096;
    // A long text: a summary or description, notes, a note's content.
    static constexpr std::size_t kMaxLongTextBytes = 100000;
    // The texts of one list (a book's subjects).
    static constexpr std::size_t kMaxListItems = 1000;
};

} // namespace vellumora::protocol
