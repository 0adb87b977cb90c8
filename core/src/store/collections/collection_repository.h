#pragma once

#include "core/store/database.h"
#include "protocol/records/collection_records.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace vellumora::core::store {

// The collections and their member books. Collections are listed in creation order, which is also
// the priority order of the grouped book list; a collection's books in the order they joined it.
// Every time the store writes is ISO 8601 with milliseconds and "Z" (the application reads a
// member's `addedAt` strictly).
//
// Deleting a collection "with its books" deletes the member books that belong to nothing else and
// are not part of a running loan: a book stays when it is also in another collection, when one
// of its copies is lent out on an active loan, or when one of its copies is borrowed (it must go
// back to its lender). deletionPreview() counts with exactly the same rule.
//
// Unknown collections and books throw MissingRecord (record_errors.h); invalid input CoreError.
class CollectionRepository
{
public:
    explicit CollectionRepository(Database& db) : db_(db) {}

    std::vector<protocol::CoreCollection> list() const;
    // Throws MissingRecord for an unknown id.
    protocol::CoreCollection get(const std::string& id) const;
    // The collections holding the book, in list order; none for an unknown book.
    std::vector<protocol::CoreCollection> listForBook(std::int32_t bookId) const;
    // Throws MissingRecord for an unknown collection.
    std::vector<protocol::CoreCollectionBook> books(const std::string& collectionId) const;
    // The member book ids, in the order of books().
    std::vector<std::int32_t> bookIds(const std::string& collectionId) const;
    // Every collection's member ids in the order of books(), collections in list order; read in
    // one read transaction.
    std::vector<protocol::CoreCollectionMembers> memberships() const;
    // Every collection as list() gives it, with the stored covers of its first books that have
    // a non-empty one, in the order of books(), at most `coverLimit`; one transaction.
    std::vector<protocol::CoreCollectionSummary> summaries(std::size_t coverLimit = 4) const;

    // A new collection with a fresh UUID; a blank name or source is refused.
    protocol::CoreCollection create(const std::string& name,
                                    const std::optional<std::string>& description,
                                    const std::string& source = "manual");
    // The member books stay in the catalogue.
    void remove(const std::string& id);
    protocol::CoreCollectionDeletionPreview deletionPreview(const std::string& id) const;
    // Answers the ids of the books deleted with the collection.
    std::vector<std::int32_t> removeWithBooks(const std::string& id);

    // False when the book already was a member.
    bool addBook(const std::string& collectionId, std::int32_t bookId);
    // Throws MissingRecord when the book is not in the collection.
    void removeBook(const std::string& collectionId, std::int32_t bookId);
    // Makes `collectionIds` the book's complete set of collections: memberships outside it end,
    // missing ones begin, kept ones keep their time. Every id is checked before anything changes.
    void setBookCollections(std::int32_t bookId, const std::vector<std::string>& collectionIds);

private:
    Database& db_;
};

} // namespace vellumora::core::store
