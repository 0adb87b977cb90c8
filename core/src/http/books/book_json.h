#pragma once

#include "core/store/books/book_extras.h"
#include "protocol/records/book_records.h"

#include <nlohmann/json.hpp>

namespace vellumora::core::http {

// The book form of the local API (and of the peer catalogue pages): the application's book JSON,
// every key present in its fixed order, null for an absent value. It reads as the same book the
// bridge gives: a missing reading status is "to_read", and the stored subjects text becomes the
// list of shelf paths.
class BookJson
{
public:
    static nlohmann::ordered_json fromCore(const protocol::CoreBook& book);
    // The same with the language and the count of available copies filled in.
    static nlohmann::ordered_json fromCore(const protocol::CoreBook& book,
                                           const store::BookExtras& extras);
    // The same book with its extras, appended to `out` as JSON text without building a tree:
    // the whole catalogue is written this way.
    static void append(std::string& out, const protocol::CoreBook& book,
                       const store::BookExtras& extras);
};

} // namespace vellumora::core::http
