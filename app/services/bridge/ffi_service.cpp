/*
 * Carries the app's calls to the native core and brings the answers back as domain values. Apart
 * from startServer(), which catches errors itself, the methods that call the core give
 * withFallback(), rethrowing() or unhandled() a closure that makes the call and, where the types
 * differ, a function that converts the answer. Whole book lists take a longer way: they are
 * decoded on the catalogue thread straight into books. Callers share one instance, made at first
 * use.
 */
#include "services/bridge/ffi_service.h"

#include "services/bridge/catalogue_runs.h"
#include "services/bridge/ffi_service_policy.h"
#include "services/bridge/ffi_wire_values.h"
#include "services/catalogue/catalogue_thread.h"
#include "src/native/api/core_books.h"
#include "src/native/api/core_notes.h"
#include "src/native/api/core_system.h"
#include "src/native/call_each.h"

#include <QDebug>

#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace vellumora {

using namespace ffi_policy;
using ffi_wire::qtext;
using ffi_wire::text;
using ffi_wire::wire32;
using protocol::CoreBook;
using protocol::CoreBookNote;

namespace {

// A static inside a function is built on first use, so the slot is ready whatever the start-up
// order, and instance() and replaceInstanceForTests() work on the same one.
std::unique_ptr<FfiService>& instanceSlot()
{
    static std::unique_ptr<FfiService> slot;
    return slot;
}

// The whole catalogue (or a shelf, or a title) as books, read on the catalogue thread: each
// record is turned into a book as it is read from the reply, so the records never exist as a list
// of their own.
QCoro::Task<QList<Book>> allBooks(std::optional<std::string> title, std::optional<std::string> tag)
{
    // Lives outside the block because it must outlast the builder. The filters are taken by value,
    // as a coroutine's reference parameters could dangle once it is suspended.
    QList<Book> books;
    {
        // Gone before the clean-up, which compresses what it kept apart.
        BookListBuilder builder;
        // The lambdas refer to locals of this coroutine, which stay valid because its frame lives
        // on while it waits here. The first one receives the count and reserves the list, so that
        // appending need not grow it again and again.
        co_await native::callCoreEach<protocol::GetAllBooks>(
            catalogueThread(),
            [&](std::size_t count) { books.reserve(static_cast<qsizetype>(count)); },
            [&](const CoreBook& book) {
                books.append(CoreRecordConverters::coreBookToBook(book, builder));
            },
            protocol::Unset{}, title, tag);
    }
    releaseFreedMemoryLater();
    co_return books;
}

// The whole catalogue with its watermark, read the same way in up to four runs side by side
// (CatalogueRuns).
QCoro::Task<BookCatalogue> readLibraryCatalogue(FfiService::CatalogueDecoded whenDecoded)
{
    BookCatalogue catalogue;
    {
        // Gone before the clean-up, which compresses what its builders kept apart.
        CatalogueRuns runs(catalogue.books);
        // The watermark is read straight into the catalogue, and the books go through `runs`,
        // which refers to catalogue.books. The catalogue is therefore declared first and outlives
        // the runs.
        co_await native::callCoreRunsAfter<protocol::GetLibraryCatalogue, CoreBook>(
            catalogueThread(), CatalogueRuns::most(), catalogue.watermark,
            [&](std::size_t count, std::size_t runCount) { runs.begin(count, runCount); },
            [&](std::size_t run, const CoreBook& book) { runs.add(run, book); },
            [&] {
                // The runs are joined before the callback is called, so it sees the whole list in
                // order; until then catalogue.books holds no book.
                runs.end();
                // The callback is optional, and calling an empty std::function would throw.
                if (whenDecoded)
                    whenDecoded(catalogue.books);
            });
    }
    releaseFreedMemoryLater();
    co_return catalogue;
}

} // namespace

FfiService& FfiService::instance()
{
    auto& slot = instanceSlot();
    // True on the first call, and again after replaceInstanceForTests() was given a null pointer,
    // which makes the next call build a fresh service.
    if (!slot)
        slot.reset(new FfiService()); // the constructor is not public
    return *slot;
}

void FfiService::replaceInstanceForTests(std::unique_ptr<FfiService> replacement)
{
    // The assignment destroys the service that was there, so a reference taken earlier from
    // instance() must not be used afterwards.
    instanceSlot() = std::move(replacement);
}

// --- System and identity ---

QCoro::Task<std::optional<QString>> FfiService::getLocalX25519PublicKey()
{
    // A core without a key and the fallback both read as none, so a caller cannot tell them apart.
    return withFallback(
        "getLocalX25519PublicKey", std::nullopt, [] { return native::getLocalX25519PublicKey(); },
        [](const std::optional<std::string>& key) { return qtext(key); });
}

QCoro::Task<std::optional<QString>> FfiService::getPublicKeys()
{
    return withFallback(
        "getPublicKeys", std::nullopt, [] { return native::getPublicKeysFfi(); },
        [](const std::string& keys) { return std::optional<QString>(qtext(keys)); });
}

QCoro::Task<protocol::CoreSearchSettings> FfiService::getSearchSettings()
{
    return unhandled([] { return native::installationProfileGetSearchSettings(); });
}

QCoro::Task<QString> FfiService::openBlob(QString sealed)
{
    // The closure copies the texts because this method is no coroutine: it returns the task at
    // once, and its parameters are gone before the task need be finished. The other methods here
    // capture by value for the same reason.
    return unhandled([=] { return native::openBlob(text(sealed)); },
                     [](const std::string& plain) { return qtext(plain); });
}

QCoro::Task<QString> FfiService::sealBlob(QString recipientX25519PublicKey, QString plain)
{
    return unhandled([=] { return native::sealBlob(text(recipientX25519PublicKey), text(plain)); },
                     [](const std::string& sealed) { return qtext(sealed); });
}

QCoro::Task<std::optional<int>> FfiService::startServer(int port)
{
    // Set only by a start that succeeds, so after a failure the method logs the error and answers
    // none.
    std::optional<int> bound;
    try {
        // The core takes a 16-bit port, so `port` must lie between 0 and 65535. The answer is the
        // port to use and to log, not the argument.
        bound = co_await native::startServer(static_cast<std::uint16_t>(port));
        qDebug().noquote() << QStringLiteral("🚀 FfiService: HTTP Server started on port ") +
                                  QString::number(*bound);
    } catch (...) {
        qDebug().noquote() << QStringLiteral("❌ FfiService: Failed to start server: ") +
                                  errorText(std::current_exception());
    }
    co_return bound;
}

QCoro::Task<void> FfiService::updateLibraryName(QString displayName)
{
    return rethrowing("updateLibraryName",
                      [=] { return native::updateLibraryNameFfi(text(displayName)); });
}

// --- Books ---

QCoro::Task<std::int64_t> FfiService::countBooks()
{
    // 0 stands for an empty library and is the fallback too, so it does not prove that there are
    // no books.
    return withFallback("countBooks", 0, [] { return native::countBooks(); });
}

QCoro::Task<CoreBook> FfiService::createBook(CoreBook book)
{
    return rethrowing("createBook", [book = std::move(book)] { return native::createBook(book); });
}

QCoro::Task<protocol::CoreImportReply> FfiService::importBookList(QString fileName,
                                                                  QByteArray content)
{
    // The name is converted at once, in the capture, while the bytes are copied into the core's
    // vector only when the closure runs.
    return rethrowing("importBookList", [name = text(fileName), content = std::move(content)] {
        return native::importBookList(name,
                                      std::vector<std::uint8_t>(content.cbegin(), content.cend()));
    });
}

QCoro::Task<protocol::CoreImportReply> FfiService::importCatalogueFile(QString path)
{
    return rethrowing("importCatalogueFile",
                      [path = text(path)] { return native::importCatalogueFile(path); });
}

QCoro::Task<void> FfiService::deleteBook(std::int64_t bookId)
{
    // Ids have 64 bits in the app and 32 in the core, so the methods that send one pass it through
    // wire32() first.
    return rethrowing("deleteBook", [=] { return native::deleteBook(wire32(bookId)); });
}

QCoro::Task<std::int64_t> FfiService::enrichMissingCovers()
{
    return withFallback(
        "enrichMissingCovers", 0, [] { return native::enrichMissingCovers(); },
        [](std::int32_t count) { return std::int64_t{count}; });
}

QCoro::Task<std::optional<Book>> FfiService::findBookByIsbn(QString isbn)
{
    // None means either that the core found no such book or that the fallback was used.
    return withFallback(
        "findBookByIsbn", std::nullopt, [=] { return native::findBookByIsbn(text(isbn)); },
        [](const std::optional<CoreBook>& found) -> std::optional<Book> {
            if (!found)
                return std::nullopt;
            return coreBookToBook(*found);
        });
}

QCoro::Task<BookCatalogue> FfiService::getLibraryCatalogue(CatalogueDecoded whenDecoded)
{
    return rethrowing("getLibraryCatalogue", [whenDecoded = std::move(whenDecoded)] {
        // Copied, not moved: the closure is not mutable, so its callback is const here, and the
        // coroutine takes a copy of its own by value.
        return readLibraryCatalogue(whenDecoded);
    });
}

QCoro::Task<QStringList> FfiService::findCataloguedIsbns(QStringList isbns)
{
    return rethrowing(
        "findCataloguedIsbns", [=] { return native::findCataloguedIsbns(ffi_wire::texts(isbns)); },
        [](const std::vector<std::string>& held) {
            QStringList out;
            out.reserve(static_cast<qsizetype>(held.size()));
            for (const std::string& key : held)
                out.append(QString::fromStdString(key));
            return out;
        });
}

QCoro::Task<QList<Book>> FfiService::getBooks(std::optional<QString> tag,
                                              std::optional<QString> title)
{
    // The two filters change places: this method takes the tag first, allBooks() the title. Both
    // have the same type, so a mix-up would still compile.
    return rethrowing("getBooks", [=] { return allBooks(text(title), text(tag)); });
}

QCoro::Task<Book> FfiService::getBook(std::int64_t bookId)
{
    // coreBookToBook has two overloads, so its bare address would not say which is meant; the
    // lambda picks the one for a single record. coreTagToTag has one form and can be passed by
    // address.
    return rethrowing(
        "getBook", [=] { return native::getBookById(wire32(bookId)); },
        [](const CoreBook& book) { return coreBookToBook(book); });
}

QCoro::Task<nlohmann::ordered_json> FfiService::getLibraryViewStats()
{
    // The fallback is built before the call, needed or not. It has its own zero counts and empty
    // "daily" list, so readers find those keys in either case.
    return withFallback(
        "getLibraryViewStats", zeroLibraryViewStats(), [] { return native::getLibraryViewStats(); },
        &libraryViewStatsFromText);
}

QCoro::Task<std::optional<nlohmann::ordered_json>>
FfiService::lookupBookMetadata(QString isbn, std::optional<QString> languageCode)
{
    return withFallback(
        "lookupBookMetadata", std::nullopt,
        [=] { return native::lookupBookMetadata(text(isbn), text(languageCode)); },
        [](const std::optional<protocol::CoreBookMetadata>& found)
            -> std::optional<nlohmann::ordered_json> {
            if (!found)
                return std::nullopt;
            // The six keys of this map are among those CoreBookFromMap::forCreate() reads, so the
            // answer can serve as the start of a new book.
            return bookMetadataToMap(*found);
        });
}

QCoro::Task<void> FfiService::reorderBooks(QList<std::int64_t> bookIds)
{
    return rethrowing("reorderBooks", [bookIds = std::move(bookIds)] {
        // The ids go out in the order given, duplicates included. They are converted inside the
        // closure, so an error in wire32() arises within the call given to rethrowing().
        std::vector<std::int32_t> ids;
        ids.reserve(static_cast<std::size_t>(bookIds.size()));
        for (const std::int64_t id : bookIds)
            ids.push_back(wire32(id));
        return native::reorderBooks(std::move(ids));
    });
}

QCoro::Task<QList<CoverCandidate>>
FfiService::searchAllCoversByTitle(QString title, std::optional<QString> author, bool extraSource)
{
    // The fallback is an empty list, which is also the answer when no cover was found. eachWith()
    // applies the converter for one candidate to the whole list.
    return withFallback(
        "searchAllCoversByTitle", {},
        [=] { return native::searchAllCoversByTitle(text(title), text(author), extraSource); },
        eachWith(&coreCoverCandidateToCoverCandidate));
}

QCoro::Task<QList<CoverCandidate>> FfiService::searchAllCoversForBook(QString isbn)
{
    return withFallback(
        "searchAllCoversForBook", {}, [=] { return native::searchAllCoversForBook(text(isbn)); },
        eachWith(&coreCoverCandidateToCoverCandidate));
}

QCoro::Task<CoreBook> FfiService::updateBook(std::int64_t bookId, CoreBook book)
{
    // Sends a whole record and not a set of changes; CoreBookFromMap::overlay() builds one from
    // the stored book and the changed keys.
    return rethrowing("updateBook", [bookId, book = std::move(book)] {
        return native::updateBook(wire32(bookId), book);
    });
}

// --- Notes ---

QCoro::Task<CoreBookNote> FfiService::createBookNote(std::int64_t bookId, QString content,
                                                     std::optional<std::int64_t> page)
{
    return rethrowing("createBookNote", [=] {
        // The page is optional and goes through wire32() like the id.
        return native::createBookNote(wire32(bookId), text(content), wire32(page));
    });
}

QCoro::Task<void> FfiService::deleteBookNote(std::int64_t noteId)
{
    return rethrowing("deleteBookNote", [=] { return native::deleteBookNote(wire32(noteId)); });
}

QCoro::Task<std::vector<CoreBookNote>> FfiService::getBookNotes(std::int64_t bookId)
{
    // The notes come back as the core's own records, so no converter is given. An empty list can
    // be the fallback as well as a book without notes.
    return withFallback("getBookNotes", {}, [=] { return native::getBookNotes(wire32(bookId)); });
}

QCoro::Task<CoreBookNote> FfiService::updateBookNote(QString content, std::int64_t noteId,
                                                     std::optional<std::int64_t> page)
{
    return rethrowing("updateBookNote", [=] {
        // The core call takes the id first, this method the content.
        return native::updateBookNote(wire32(noteId), text(content), wire32(page));
    });
}

// --- Shelves (tags) ---

QCoro::Task<Tag> FfiService::createTag(QString name, std::optional<std::int64_t> parentId)
{
    return rethrowing(
        "createTag", [=] { return native::createTag(text(name), wire32(parentId)); },
        &coreTagToTag);
}

QCoro::Task<void> FfiService::deleteTag(std::int64_t tagId)
{
    return rethrowing("deleteTag", [=] { return native::deleteTag(wire32(tagId)); });
}

QCoro::Task<QList<Tag>> FfiService::getTags()
{
    // The list is flat: nesting shows only in each tag's parent id, and an empty list can also be
    // the fallback.
    return withFallback(
        "getTags", {}, [] { return native::getAllTags(); }, eachWith(&coreTagToTag));
}

QCoro::Task<Tag> FfiService::updateTag(std::int64_t tagId, QString name,
                                       std::optional<std::int64_t> parentId)
{
    // Name and parent are sent together, so a caller that only renames a shelf must pass its
    // present parent too; a parent left out goes to the core as none.
    return rethrowing(
        "updateTag", [=] { return native::updateTag(wire32(tagId), text(name), wire32(parentId)); },
        &coreTagToTag);
}

} // namespace vellumora
