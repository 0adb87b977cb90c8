#pragma once

#include "protocol/record.h"
#include "protocol/records/book_records.h"
#include "protocol/text_limits.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vellumora::core::store {

// The longest texts the core stores, whichever way they come in: the local API's record routes,
// book list imports (CSV, xlsx, the lists a collection imports), a catalogue restore, the bridge,
// linked devices and peers. The repositories check every text they write (books, shelves,
// collections, contacts, notes, copies, loans, sales, the library, saved peers), so that no way in
// can pass them. No real record comes near them; they keep a small file or request from filling
// the database with megabytes per field.
//
//  - a text (title, author, name, address, status, date, path...): kMaxTextBytes;
//  - a long text (a book's summary or description, notes, a note's content): kMaxLongTextBytes;
//  - a list (a book's subjects and digital formats): kMaxListItems texts of kMaxTextBytes each.
//
// A text beyond its limit is refused with "<key> is longer than <limit> bytes" (a CoreError: the
// local API answers 400, an import reports the row, a restore is rejected as a whole).
struct TextLimits
{
    static constexpr std::size_t kMaxTextBytes = protocol::StoredTextLimits::kMaxTextBytes;
    static constexpr std::size_t kMaxLongTextBytes = protocol::StoredTextLimits::kMaxLongTextBytes;
    static constexpr std::size_t kMaxListItems = protocol::StoredTextLimits::kMaxListItems;
    // A list stored as its JSON text (books.subjects), with room for escaped characters.
    static constexpr std::size_t kMaxListTextBytes = 2 * kMaxListItems * kMaxTextBytes;

    // The limit of a body key or a column: long texts for "summary", "description", "notes" and
    // "content", the list bound for "subjects" and "digital_formats", kMaxTextBytes otherwise.
    static std::size_t limitOf(std::string_view key);

    // Throws CoreError when `text` is longer than the limit of `key`.
    static void check(std::string_view key, std::string_view text);
    static void check(std::string_view key, const std::string& text)
    {
        check(key, std::string_view(text));
    }
    static void check(std::string_view key, const char* text)
    {
        check(key, std::string_view(text));
    }
    // Nothing to check for a text left out.
    static void check(std::string_view key, const std::optional<std::string>& text);

    // Every text of a bridge record within the limit of its field, named as the local API's
    // bodies name it ("firstName" is "first_name"); every list of texts within the list bounds.
    template <protocol::BridgeRecord R> static void checkRecord(const R& record)
    {
        R::visitFields(record,
                       [](std::string_view name, const auto& field) { checkField(name, field); });
    }

    // Every text of a book within its limit, its lists within theirs; throws CoreError naming the
    // first key at fault.
    static void checkBook(const protocol::CoreBook& book);

private:
    static void checkField(std::string_view name, const std::string& text);
    static void checkField(std::string_view name, const std::optional<std::string>& text);
    static void checkField(std::string_view name, const std::vector<std::string>& list);
    static void checkField(std::string_view name,
                           const std::optional<std::vector<std::string>>& list);
    template <class T> static void checkField(std::string_view, const T&) {}
};

} // namespace vellumora::core::store
