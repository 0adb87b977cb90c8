/*
 * Imports a parsed book list into a collection: each entry is matched with a book already in the
 * catalogue or stored as a new one, then added to the collection. run loads a CatalogueIndex once
 * and keeps it up to date as it creates books, so later entries can match earlier ones. The
 * look-up given to the constructor is used only for new books that have an ISBN but no title.
 * Entries fail one by one, and their messages are collected in the result.
 */
#include "core/circulation/collection_file_import.h"

#include "core/base/core_error.h"
#include "core/catalogues/book_catalogues.h"
#include "core/store/books/book_repository.h"
#include "core/store/books/copy_repository.h"
#include "core/store/books/isbn_text.h"
#include "core/store/collections/collection_repository.h"
#include "core/store/sql/text_fold.h"

#include <SQLiteCpp/Statement.h>

#include <map>

namespace vellumora::core::circulation {

using protocol::CoreBook;

namespace {

std::string titleKey(const std::string& title, const std::optional<std::string>& author)
{
    // The line break keeps the two parts apart, so title "ab" with author "c" differs from "a"
    // with "bc". A missing author is the same as an empty one.
    return store::foldCase(title) + '\n' + store::foldCase(author.value_or(""));
}

// The catalogue's books by ISBN and by title and author, read once per import.
struct CatalogueIndex
{
    // Keys are normalised with isbnKey, so spellings of one ISBN that share a key meet.
    std::map<std::string, std::int32_t> byIsbn;
    std::map<std::string, std::int32_t> byTitle;

    static CatalogueIndex load(store::Database& db)
    {
        return db.read([](SQLite::Database& connection) {
            CatalogueIndex index;
            SQLite::Statement query(connection, "SELECT id, isbn, title, author FROM books");
            while (query.executeStep()) {
                const auto id = query.getColumn(0).getInt();
                // Books without a usable ISBN are left out of this map and can be found by title
                // only.
                if (!query.getColumn(1).isNull())
                    if (const auto key = store::isbnKey(query.getColumn(1).getString());
                        !key.empty())
                        index.byIsbn.emplace(key, id);
                std::optional<std::string> author;
                if (!query.getColumn(3).isNull())
                    author = query.getColumn(3).getString();
                // emplace does not overwrite, so among books with the same title and author the
                // first row read keeps the key.
                index.byTitle.emplace(titleKey(query.getColumn(2).getString(), author), id);
            }
            return index;
        });
    }

    std::optional<std::int32_t> find(const BookListEntry& entry) const
    {
        // An ISBN decides alone: if it is unknown, a book with the same title is not taken
        // instead, as it may be another edition.
        if (entry.isbn) {
            const auto it = byIsbn.find(store::isbnKey(*entry.isbn));
            return it == byIsbn.end() ? std::nullopt : std::optional(it->second);
        }
        // Needs a title when there is no ISBN. run meets this by refusing entries marked with an
        // error before it calls find.
        const auto it = byTitle.find(titleKey(*entry.title, entry.author));
        return it == byTitle.end() ? std::nullopt : std::optional(it->second);
    }
};

// A book that joined the collection but could not get its copy.
class CopyFailure : public CoreError
{
public:
    using CoreError::CoreError;
};

template <class T> void fillFrom(std::optional<T>& field, const std::optional<T>& value)
{
    // The value from the file wins; the catalogue only fills gaps.
    if (!field && value)
        field = value;
}

} // namespace

CollectionFileImport::CollectionFileImport(store::Database& db, Lookup lookup)
    : db_(db), lookup_(std::move(lookup))
{
    // An empty function means the real catalogues, asked without a preferred language.
    if (!lookup_)
        lookup_ = [](const std::string& isbn) {
            return catalogues::BookCatalogues().lookupMetadata(isbn, std::nullopt);
        };
}

// An owned book is on the shelf: it gets one available copy unless it has copies already. The
// copy goes to the library of the first-run set-up.
void CollectionFileImport::ensureCopy(std::int32_t bookId)
{
    try {
        store::CopyRepository copies(db_);
        // Makes a repeated import harmless for copies: a book that has one gets no second.
        if (!copies.forBook(bookId).empty())
            return;
        store::BookCopy copy;
        copy.bookId = bookId;
        copies.create(copy, std::nullopt);
    } catch (const CoreError& e) {
        // Changes the type so that run can tell this failure from one that kept the book out of
        // the collection.
        throw CopyFailure(e.what());
    }
}

CollectionFileImport::Result CollectionFileImport::run(const std::string& collectionId,
                                                       const BookList& list, bool owned)
{
    store::CollectionRepository collections(db_);
    store::BookRepository books(db_);
    collections.get(collectionId); // MissingRecord before anything is written
    auto index = CatalogueIndex::load(db_);

    Result result;
    for (const auto& entry : list.entries) {
        try {
            if (entry.error)
                throw CoreError(*entry.error);
            // An unrecognised ISBN is refused only when it is all the entry has; with a title the
            // book can still be stored.
            if (entry.isbn && !store::looksLikeIsbn(store::isbnKey(*entry.isbn)) && !entry.title)
                throw CoreError("\"" + *entry.isbn + "\" is not an ISBN");
            std::optional<std::int32_t> bookId = index.find(entry);
            if (bookId && owned) {
                // A known book changes in this flag only, and only from not owned to owned; other
                // details in the file do not overwrite it.
                if (auto book = books.find(*bookId); book && !book->owned) {
                    book->owned = true;
                    books.update(*bookId, *book);
                }
            }
            if (!bookId) {
                CoreBook book;
                std::optional<std::string> title = entry.title;
                book.author = entry.author;
                book.isbn = entry.isbn;
                book.publisher = entry.publisher;
                book.publicationYear = entry.publicationYear;
                book.summary = entry.summary;
                book.coverUrl = entry.coverUrl;
                // Without a title the entry must have an ISBN that passed the check above, so it
                // can be dereferenced. Entries with a title are stored without asking a catalogue.
                if (!title) {
                    const auto found = lookup_(store::isbnKey(*entry.isbn));
                    if (!found || !found->title)
                        throw CoreError("no catalogue knows ISBN " + *entry.isbn);
                    title = found->title;
                    fillFrom(book.author, found->author);
                    fillFrom(book.publisher, found->publisher);
                    // The catalogue gives the year as text, so "1943-04-06" is stored as 1943.
                    if (!book.publicationYear && found->publicationYear)
                        book.publicationYear = yearFromText(*found->publicationYear);
                    fillFrom(book.summary, found->summary);
                    fillFrom(book.coverUrl, found->coverUrl);
                }
                book.title = *title;
                book.owned = owned;
                if (!owned)
                    book.readingStatus = "wanting";
                const auto stored = books.create(book);
                bookId = *stored.id;
                // Registers the new book under the values create returned, so a second line naming
                // it finds this id instead of creating a duplicate.
                if (stored.isbn)
                    index.byIsbn.emplace(store::isbnKey(*stored.isbn), *bookId);
                index.byTitle.emplace(titleKey(stored.title, stored.author), *bookId);
            }
            collections.addBook(collectionId, *bookId);
            // Counted once the book is in the collection and before the copy is made, so a copy
            // failure leaves it both counted and listed among the errors.
            ++result.imported;
            if (owned)
                ensureCopy(*bookId);
        } catch (const CopyFailure& e) {
            // This handler must stand before the one for CoreError, the base class, which would
            // otherwise catch the failure and lose the note that the book was added.
            result.errors.push_back(entry.where + ": added without a copy: " + e.what());
        } catch (const CoreError& e) {
            result.errors.push_back(entry.where + ": " + e.what());
        }
    }
    return result;
}

} // namespace vellumora::core::circulation
