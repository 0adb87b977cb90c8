/*
 * Stores named collections of books and answers who belongs to which. Membership lives in its own
 * table, collection_books, so a book can be in several collections; the counts are worked out from
 * that table when read, not stored. Methods that change something do their checks and writes in
 * one write callback, and a change of membership also renews the updated_at of the collection
 * concerned. Deleting a collection along with its books and previewing that deletion share one
 * condition for the books to be kept, so the two agree.
 */
#include "core/store/collections/collection_repository.h"

#include "core/crypto/sodium_support.h"
#include "core/store/sql/blank_text.h"
#include "core/store/sql/record_errors.h"
#include "core/store/sql/sql_text.h"
#include "core/store/sql/sql_values.h"
#include "core/store/sql/text_limits.h"

#include <SQLiteCpp/Statement.h>
#include <nlohmann/json.hpp>
#include <sodium.h>

#include <algorithm>
#include <array>
#include <cstdio>

namespace vellumora::core::store {

using protocol::CoreCollection;
using protocol::CoreCollectionBook;
using protocol::CoreCollectionDeletionPreview;
using protocol::CoreCollectionMembers;
using protocol::CoreCollectionSummary;

namespace {

// Counts come from the membership index; the owned count joins the books of one collection only.
constexpr const char* kCollectionSelect =
    "SELECT c.id, c.name, c.description, c.source, "
    "(SELECT count(*) FROM collection_books m WHERE m.collection_id = c.id), "
    "(SELECT count(*) FROM collection_books m JOIN books b ON b.id = m.book_id "
    " WHERE m.collection_id = c.id AND b.owned <> 0), "
    "c.created_at, c.updated_at FROM collections c";
// Creation order; rows made in the same millisecond keep the order they were made in.
constexpr const char* kCollectionOrder = " ORDER BY c.created_at, c.rowid";

// The members of collection ?1 that a deletion with books keeps (see the class comment).
constexpr const char* kKeptCondition =
    "(EXISTS (SELECT 1 FROM collection_books o WHERE o.book_id = m.book_id "
    "         AND o.collection_id <> ?1) "
    " OR EXISTS (SELECT 1 FROM loans l JOIN copies k ON k.id = l.copy_id "
    "            WHERE k.book_id = m.book_id AND l.status = 'active') "
    " OR EXISTS (SELECT 1 FROM copies k WHERE k.book_id = m.book_id AND k.status = 'borrowed'))";

// Reads by position, so both kCollectionSelect and the shorter select in summaries must supply
// these eight columns in this order.
CoreCollection readCollection(const SQLite::Statement& s)
{
    CoreCollection c;
    c.id = s.getColumn(0).getString();
    c.name = s.getColumn(1).getString();
    c.description = columnText(s, 2);
    c.source = s.getColumn(3).getString();
    c.totalBooks = s.getColumn(4).getInt64();
    c.ownedBooks = s.getColumn(5).getInt64();
    c.createdAt = s.getColumn(6).getString();
    c.updatedAt = s.getColumn(7).getString();
    return c;
}

// Works on an open database so that create can read its new row back inside the same write
// callback.
std::optional<CoreCollection> findIn(SQLite::Database& db, const std::string& id)
{
    SQLite::Statement query(db, sqlText({kCollectionSelect, " WHERE c.id = ?"}));
    query.bind(1, id);
    if (!query.executeStep())
        return std::nullopt;
    return readCollection(query);
}

MissingRecord collectionNotFound(const std::string& id)
{
    return MissingRecord("Collection " + id + " not found");
}

// Called inside the caller's own callback, so the collection that was found is still there for the
// statements that follow.
void requireCollection(SQLite::Database& db, const std::string& id)
{
    SQLite::Statement query(db, "SELECT 1 FROM collections WHERE id = ?");
    query.bind(1, id);
    if (!query.executeStep())
        throw collectionNotFound(id);
}

void requireBook(SQLite::Database& db, std::int32_t bookId)
{
    SQLite::Statement query(db, "SELECT 1 FROM books WHERE id = ?");
    query.bind(1, bookId);
    if (!query.executeStep())
        throw MissingRecord("Book " + std::to_string(bookId) + " not found");
}

// Marks the collection as changed. Callers pass the time in, so that setBookCollections gives one
// timestamp to all the collections it alters, and addBook stores the same one as the book's
// added_at.
void touch(SQLite::Database& db, const std::string& collectionId, const std::string& now)
{
    SQLite::Statement update(db, "UPDATE collections SET updated_at = ? WHERE id = ?");
    update.bind(1, now);
    update.bind(2, collectionId);
    update.exec();
}

// A random (version 4) UUID in its usual lower-case text form.
std::string newUuid()
{
    // libsodium has to be initialised before its random generator is used.
    crypto::ensureSodium();
    std::array<unsigned char, 16> bytes{};
    randombytes_buf(bytes.data(), bytes.size());
    // Keeps the low four bits and sets the high four to 4, the UUID version: 0xab becomes 0x4b.
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0f) | 0x40);
    // Keeps the low six bits and sets the top two to binary 10, the UUID variant: 0xff becomes
    // 0xbf.
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3f) | 0x80);
    // 32 hex digits, 4 hyphens and the closing zero make 37.
    char text[37];
    std::snprintf(text, sizeof text,
                  "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", bytes[0],
                  bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8],
                  bytes[9], bytes[10], bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
    return text;
}

// The stored digital formats (a JSON array of texts); anything else reads as none.
std::optional<std::vector<std::string>> formatsFrom(const std::optional<std::string>& stored)
{
    if (!stored)
        return std::nullopt;
    // The last argument turns exceptions off: malformed text gives a discarded value, which is not
    // an array and so reads as none.
    const auto parsed = nlohmann::json::parse(*stored, nullptr, false);
    if (!parsed.is_array())
        return std::nullopt;
    // Elements that are not texts are skipped, so ["epub", 3] gives just "epub". An empty array
    // gives an empty list, which differs from no value at all.
    std::vector<std::string> formats;
    for (const auto& element : parsed)
        if (element.is_string())
            formats.push_back(element.get<std::string>());
    return formats;
}

// Picks the members for which kKeptCondition does not hold. That condition refers to the
// membership row as `m` and to the collection as ?1, so a query that includes it has to use the
// same alias and parameter number.
std::vector<std::int32_t> deletableBooks(SQLite::Database& db, const std::string& collectionId)
{
    SQLite::Statement query(db, sqlText({"SELECT m.book_id FROM collection_books m "
                                         "WHERE m.collection_id = ?1 AND NOT ",
                                         kKeptCondition, " ORDER BY m.book_id"}));
    query.bind(1, collectionId);
    std::vector<std::int32_t> ids;
    while (query.executeStep())
        ids.push_back(query.getColumn(0).getInt());
    return ids;
}

} // namespace

std::vector<CoreCollection> CollectionRepository::list() const
{
    return db_.read([](SQLite::Database& db) {
        SQLite::Statement query(db, sqlText({kCollectionSelect, kCollectionOrder}));
        std::vector<CoreCollection> collections;
        while (query.executeStep())
            collections.push_back(readCollection(query));
        return collections;
    });
}

CoreCollection CollectionRepository::get(const std::string& id) const
{
    // The exception is thrown after the read callback has ended, not from inside it.
    if (auto found = db_.read([&](SQLite::Database& db) { return findIn(db, id); }))
        return *found;
    throw collectionNotFound(id);
}

std::vector<CoreCollection> CollectionRepository::listForBook(std::int32_t bookId) const
{
    return db_.read([bookId](SQLite::Database& db) {
        // Membership is tested with IN instead of a join, so the select and its counts stay those
        // of list and a collection comes once. An unknown book is not an error here; it gives an
        // empty list.
        SQLite::Statement query(db, sqlText({kCollectionSelect,
                                             " WHERE c.id IN (SELECT collection_id FROM "
                                             "collection_books WHERE book_id = ?)",
                                             kCollectionOrder}));
        query.bind(1, bookId);
        std::vector<CoreCollection> collections;
        while (query.executeStep())
            collections.push_back(readCollection(query));
        return collections;
    });
}

std::vector<CoreCollectionBook> CollectionRepository::books(const std::string& collectionId) const
{
    return db_.read([&](SQLite::Database& db) {
        // Tells an unknown collection, which throws, from an empty one, which gives an empty list;
        // the query below would return no rows for either.
        requireCollection(db, collectionId);
        // Books come in the order they were added; the membership id settles the order of those
        // added at the same time.
        SQLite::Statement query(
            db, "SELECT b.id, b.title, b.author, b.cover_url, b.publisher, b.publication_year, "
                "m.added_at, b.owned, b.digital_formats FROM collection_books m "
                "JOIN books b ON b.id = m.book_id WHERE m.collection_id = ? "
                "ORDER BY m.added_at, m.id");
        query.bind(1, collectionId);
        std::vector<CoreCollectionBook> books;
        while (query.executeStep()) {
            CoreCollectionBook b;
            b.bookId = query.getColumn(0).getInt();
            b.title = query.getColumn(1).getString();
            b.author = columnText(query, 2);
            b.coverUrl = columnText(query, 3);
            b.publisher = columnText(query, 4);
            b.publicationYear = columnInt(query, 5);
            b.addedAt = query.getColumn(6).getString();
            b.owned = query.getColumn(7).getInt() != 0;
            // Stored text that is not a JSON array leaves the formats unset and does not stop the
            // list.
            b.formats = formatsFrom(columnText(query, 8));
            books.push_back(std::move(b));
        }
        return books;
    });
}

std::vector<std::int32_t> CollectionRepository::bookIds(const std::string& collectionId) const
{
    std::vector<std::int32_t> ids;
    // Goes through books, so the ids have the same order and an unknown collection throws the same
    // MissingRecord, at the price of reading the full rows.
    for (const auto& book : books(collectionId))
        ids.push_back(book.bookId);
    return ids;
}

std::vector<CoreCollectionMembers> CollectionRepository::memberships() const
{
    return db_.read([](SQLite::Database& db) {
        std::vector<CoreCollectionMembers> all;
        SQLite::Statement collections(
            db, sqlText({"SELECT c.id FROM collections c", kCollectionOrder}));
        // The collections are gathered first, so one without books still appears, with an empty
        // list.
        while (collections.executeStep())
            all.push_back({collections.getColumn(0).getString(), {}});
        // One indexed look-up per collection: each sorts only its own members, where one query
        // over every membership would sort them all.
        SQLite::Statement members(db, "SELECT m.book_id FROM collection_books m "
                                      "WHERE m.collection_id = ? ORDER BY m.added_at, m.id");
        for (CoreCollectionMembers& collection : all) {
            members.bind(1, collection.collectionId);
            while (members.executeStep())
                collection.bookIds.push_back(members.getColumn(0).getInt());
            // SQLite refuses to bind a statement that has been stepped and not reset, so the next
            // collection's bind depends on this.
            members.reset();
        }
        return all;
    });
}

std::vector<CoreCollectionSummary> CollectionRepository::summaries(std::size_t coverLimit) const
{
    return db_.read([coverLimit](SQLite::Database& db) {
        // The owned books from their index, not from the catalogue's rows.
        std::vector<std::int32_t> owned;
        {
            // Sorted by id because the binary search further down relies on that order.
            SQLite::Statement query(db, "SELECT id FROM books WHERE owned <> 0 ORDER BY id");
            while (query.executeStep())
                owned.push_back(query.getColumn(0).getInt());
        }
        std::vector<CoreCollectionSummary> all;
        // The two constant zeros stand where readCollection expects the counts. They are starting
        // values which the walk over the members then raises, sparing the two counting subqueries
        // for each collection.
        SQLite::Statement collections(
            db, sqlText({"SELECT c.id, c.name, c.description, c.source, 0, 0, c.created_at, "
                         "c.updated_at FROM collections c",
                         kCollectionOrder}));
        while (collections.executeStep())
            all.push_back({readCollection(collections), {}});
        // One walk over each collection's members gives the counts of list(); the covers are
        // read book by book only until the first ones are found.
        SQLite::Statement members(db, "SELECT m.book_id FROM collection_books m "
                                      "WHERE m.collection_id = ? ORDER BY m.added_at, m.id");
        SQLite::Statement cover(db, "SELECT cover_url FROM books WHERE id = ?");
        for (CoreCollectionSummary& summary : all) {
            members.bind(1, summary.collection.id);
            while (members.executeStep()) {
                const std::int32_t bookId = members.getColumn(0).getInt();
                ++summary.collection.totalBooks;
                // A member is counted as owned if its id is in the sorted list, which saves
                // reading the book's row.
                if (std::binary_search(owned.begin(), owned.end(), bookId))
                    ++summary.collection.ownedBooks;
                // Goes on to the next member instead of leaving the loop, because the counts still
                // need the rest. With a limit of 3, ten members and one of the first four lacking
                // a cover, four covers are looked up and all ten members are counted. A limit of 0
                // looks up none.
                if (summary.covers.size() >= coverLimit)
                    continue;
                cover.bind(1, bookId);
                // A book with no cover, NULL or empty, adds nothing and does not use up the limit,
                // so the search moves on to the next member.
                if (cover.executeStep() && !cover.getColumn(0).isNull()) {
                    std::string address = cover.getColumn(0).getString();
                    if (!address.empty())
                        summary.covers.push_back(std::move(address));
                }
                // Has to run after each look-up, whether or not it gave a cover, so that the next
                // book id can be bound. The address was copied out before this point.
                cover.reset();
            }
            members.reset();
        }
        return all;
    });
}

CoreCollection CollectionRepository::create(const std::string& name,
                                            const std::optional<std::string>& description,
                                            const std::string& source)
{
    TextLimits::check("name", name);
    TextLimits::check("description", description);
    TextLimits::check("source", source);
    // Length limits and blank texts are settled before the write starts, so refused input does not
    // open one.
    if (isBlank(name))
        throw CoreError("A collection needs a name");
    if (isBlank(source))
        throw CoreError("A collection needs a source");
    return db_.write([&](SQLite::Database& db) {
        // The id is made here and not by the database, so the row can be found again without
        // asking for the last inserted rowid.
        const std::string id = newUuid();
        SQLite::Statement insert(db, "INSERT INTO collections (id, name, description, source, "
                                     "created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?5)");
        insert.bind(1, id);
        insert.bind(2, name);
        bindOptional(insert, 3, description);
        insert.bind(4, source);
        insert.bind(5, utcNowText());
        insert.exec();
        // The row was inserted just above in this callback, so the look-up finds it. Reading it
        // back also supplies the counts.
        return *findIn(db, id);
    });
}

void CollectionRepository::remove(const std::string& id)
{
    db_.write([&](SQLite::Database& db) {
        // Deletes the collection and issues no delete on books; removeWithBooks is the method that
        // does. The number of rows deleted serves as the existence check, so no query is needed
        // beforehand.
        SQLite::Statement del(db, "DELETE FROM collections WHERE id = ?");
        del.bind(1, id);
        if (del.exec() == 0)
            throw collectionNotFound(id);
    });
}

CoreCollectionDeletionPreview CollectionRepository::deletionPreview(const std::string& id) const
{
    return db_.read([&](SQLite::Database& db) {
        requireCollection(db, id);
        // The kept condition is 1 or 0 for each member, so its sum is the number of books kept. An
        // empty collection has a NULL sum, which becomes 0. With five members of which two are
        // kept, the preview shows 5, 2 and 3 to delete.
        SQLite::Statement query(
            db, sqlText({"SELECT count(*), coalesce(sum(", kKeptCondition,
                         "), 0) FROM collection_books m WHERE m.collection_id = ?1"}));
        query.bind(1, id);
        query.executeStep();
        CoreCollectionDeletionPreview preview;
        preview.total = query.getColumn(0).getInt64();
        preview.toKeep = query.getColumn(1).getInt64();
        preview.toDelete = preview.total - preview.toKeep;
        return preview;
    });
}

std::vector<std::int32_t> CollectionRepository::removeWithBooks(const std::string& id)
{
    return db_.write([&](SQLite::Database& db) {
        // Checked first because an unknown collection would otherwise have no books to delete and
        // pass as a success.
        requireCollection(db, id);
        // Chosen in the same transaction as the deletion, so it deletes what a preview taken at
        // this moment would count.
        const auto doomed = deletableBooks(db, id);
        // The books were chosen while the collection's membership rows were still there; deleting
        // the collection before that choice could leave nothing to choose from. One prepared
        // statement serves for the whole list and is reset after each book.
        SQLite::Statement delBook(db, "DELETE FROM books WHERE id = ?");
        for (const auto bookId : doomed) {
            delBook.bind(1, bookId);
            delBook.exec();
            delBook.reset();
        }
        SQLite::Statement del(db, "DELETE FROM collections WHERE id = ?");
        del.bind(1, id);
        del.exec();
        // Tells the caller which books went; members that were kept are not in the list.
        return doomed;
    });
}

bool CollectionRepository::addBook(const std::string& collectionId, std::int32_t bookId)
{
    return db_.write([&](SQLite::Database& db) {
        requireCollection(db, collectionId);
        requireBook(db, bookId);
        const std::string now = utcNowText();
        // A book that is already a member is ignored: the insert changes no rows, the first
        // added_at stays, the collection's updated_at is left alone and the answer is false.
        SQLite::Statement insert(db, "INSERT OR IGNORE INTO collection_books (collection_id, "
                                     "book_id, added_at) VALUES (?, ?, ?)");
        insert.bind(1, collectionId);
        insert.bind(2, bookId);
        insert.bind(3, now);
        const bool added = insert.exec() > 0;
        if (added)
            touch(db, collectionId, now);
        return added;
    });
}

void CollectionRepository::removeBook(const std::string& collectionId, std::int32_t bookId)
{
    db_.write([&](SQLite::Database& db) {
        requireCollection(db, collectionId);
        SQLite::Statement del(
            db, "DELETE FROM collection_books WHERE collection_id = ? AND book_id = ?");
        del.bind(1, collectionId);
        del.bind(2, bookId);
        // Unlike adding a book twice, removing one that is not a member is an error. The
        // collection itself was checked above, so the message can name the membership as what was
        // not found.
        if (del.exec() == 0)
            throw MissingRecord("Book " + std::to_string(bookId) + " is not in collection " +
                                collectionId);
        touch(db, collectionId, utcNowText());
    });
}

// Makes the given list the book's whole set of collections by applying only the differences. If
// the book is in A and B and the list is B and C, it leaves A and joins C, and both are touched; B
// keeps its added_at and updated_at. An empty list takes the book out of all its collections.
void CollectionRepository::setBookCollections(std::int32_t bookId,
                                              const std::vector<std::string>& collectionIds)
{
    db_.write([&](SQLite::Database& db) {
        requireBook(db, bookId);
        // Repeated ids are dropped but the order is kept. An unknown id throws here, before the
        // first membership is changed.
        std::vector<std::string> wanted;
        for (const auto& id : collectionIds) {
            requireCollection(db, id);
            if (std::find(wanted.begin(), wanted.end(), id) == wanted.end())
                wanted.push_back(id);
        }
        const std::string now = utcNowText();
        // Read in full before anything is deleted, because both loops below compare against the
        // memberships as they were at the start.
        std::vector<std::string> current;
        {
            SQLite::Statement query(db,
                                    "SELECT collection_id FROM collection_books WHERE book_id = ?");
            query.bind(1, bookId);
            while (query.executeStep())
                current.push_back(query.getColumn(0).getString());
        }
        SQLite::Statement del(
            db, "DELETE FROM collection_books WHERE collection_id = ? AND book_id = ?");
        // Drops the memberships that are no longer wanted; those in both lists are passed over.
        for (const auto& id : current) {
            if (std::find(wanted.begin(), wanted.end(), id) != wanted.end())
                continue;
            del.bind(1, id);
            del.bind(2, bookId);
            del.exec();
            del.reset();
            touch(db, id, now);
        }
        // A plain INSERT is enough, unlike in addBook: `wanted` holds no id twice, and the
        // collections the book is already in are skipped.
        SQLite::Statement insert(
            db, "INSERT INTO collection_books (collection_id, book_id, added_at) VALUES (?, ?, ?)");
        for (const auto& id : wanted) {
            if (std::find(current.begin(), current.end(), id) != current.end())
                continue;
            insert.bind(1, id);
            insert.bind(2, bookId);
            insert.bind(3, now);
            insert.exec();
            insert.reset();
            touch(db, id, now);
        }
    });
}

} // namespace vellumora::core::store
