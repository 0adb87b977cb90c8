#pragma once

#include "protocol/records/book_records.h"

#include <cstddef>
#include <string_view>

namespace vellumora::core::store {

// The longest texts the core stores, whichever way they come in: the local API's record routes,
// book list imports (CSV, xlsx, the lists a collection imports), a catalogue restore, the bridge.
// No real record comes near them; they keep a small file or request from filling the database
// with megabytes per field.
//
//  - a text (title, author, name, address, status, date, path...): kMaxTextBytes;
//  - a long text (a book's summary or description, notes, a note's content): kMaxLongTextBytes;
//  - a list (a book's subjects and digital formats): kMaxListItems texts of kMaxTextBytes each.
//
// A text beyond its limit is refused with "<key> is longer than <limit> bytes" (a CoreError: the
// local API answers 400, an import reports the row, a restore is rejected as a whole).
struct TextLimits
{
    static constexpr std::size_t kMaxTextBytes = 4096;
    static constexpr std::size_t kMaxLongTextBytes = 100000;
    static constexpr std::size_t kMaxListItems = 1000;
    // A list stored as its JSON text (books.subjects), with room for escaped characters.
    static constexpr std::size_t kMaxListTextBytes = 2 * kMaxListItems * kMaxTextBytes;

    // The limit of a body key or a column: long texts for "summary", "description", "notes" and
    // "content", the list bound for "subjects" and "digital_formats", kMaxTextBytes otherwise.
    static std::size_t limitOf(std::string_view key);

    // Throws CoreError when `text` is longer than the limit of `key`.
    static void check(std::string_view key, std::string_view text);

    // Every text of a book within its limit, its lists within theirs; throws CoreError naming the
    // first key at fault.
    static void checkBook(const protocol::CoreBook& book);
};

} // namespace vellumora::core::store
