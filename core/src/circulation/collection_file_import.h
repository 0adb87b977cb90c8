#pragma once

#include "core/circulation/book_list_file.h"
#include "core/store/database.h"
#include "protocol/records/book_records.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vellumora::core::circulation {

// Puts the books of a book list into a collection. Each entry finds its book in the catalogue
// (by ISBN, or by title and author when it has no ISBN) or creates it, then joins the collection.
// An entry with an ISBN alone that is not in the catalogue takes its title and details from the
// outside catalogues; when none knows it, the entry is reported and skipped.
//
// `owned` says whether the user owns the books: new books are created owned, or as wanted books
// ("wanting", not owned) otherwise; books already in the catalogue become owned when `owned` is
// set and are otherwise left as they are. An owned book without copies gets one available copy;
// when that fails (the library is not set up yet) the book still joins the collection and the
// entry's error says it has no copy.
class CollectionFileImport
{
public:
    using Lookup =
        std::function<std::optional<protocol::CoreBookMetadata>(const std::string& isbn)>;

    struct Result
    {
        int imported = 0;
        std::vector<std::string> errors;
    };

    // `lookup` asks the outside catalogues about an ISBN (the catalogues in force by default).
    explicit CollectionFileImport(store::Database& db, Lookup lookup = {});

    // Throws MissingRecord when the collection does not exist; every other failure is one entry's
    // and lands in the result's errors, in file order.
    Result run(const std::string& collectionId, const BookList& list, bool owned);

private:
    void ensureCopy(std::int32_t bookId);

    store::Database& db_;
    Lookup lookup_;
};

} // namespace vellumora::core::circulation
