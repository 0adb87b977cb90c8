/*
 * Each function forwards its arguments to the core through callCore, whose template argument names
 * the call and fixes the reply type. No function here checks its input or catches a failure, so
 * both are left to the core and the caller. Most hand back callCore's task directly, while those
 * without a result await it.
 */
#include "src/native/api/core_books.h"

#include "src/native/call_frame.h"

namespace vellumora::native {

using namespace protocol;

QCoro::Task<std::int64_t> countBooks()
{
    return callCore<CountBooks>();
}

QCoro::Task<CoreBook> createBook(const CoreBook& book)
{
    return callCore<CreateBook>(book);
}

// Awaiting instead of returning the task means the caller learns only of completion or failure.
QCoro::Task<void> deleteBook(std::int32_t bookId)
{
    co_await callCore<DeleteBook>(bookId);
}

QCoro::Task<std::int32_t> enrichMissingCovers()
{
    return callCore<EnrichMissingCovers>();
}

QCoro::Task<std::optional<CoreBook>> findBookByIsbn(const std::string& isbn)
{
    return callCore<FindBookByIsbn>(isbn);
}

QCoro::Task<std::vector<std::string>> findCataloguedIsbns(std::vector<std::string> isbns)
{
    return callCore<FindCataloguedIsbns>(std::move(isbns));
}

QCoro::Task<CoreBook> getBookById(std::int32_t bookId)
{
    return callCore<GetBookById>(bookId);
}

QCoro::Task<std::string> getLibraryViewStats()
{
    return callCore<GetLibraryViewStats>();
}

// The content is taken by value and moved on, so a caller that moves its buffer in avoids a copy
// of the whole file at this step.
QCoro::Task<CoreImportReply> importBookList(const std::string& fileName,
                                            std::vector<std::uint8_t> content)
{
    return callCore<ImportBookList>(fileName, std::move(content));
}

QCoro::Task<CoreImportReply> importCatalogueFile(const std::string& path)
{
    return callCore<ImportCatalogueFile>(path);
}

QCoro::Task<std::optional<CoreBookMetadata>>
lookupBookMetadata(const std::string& isbn, const std::optional<std::string>& lang)
{
    return callCore<LookupBookMetadata>(isbn, lang);
}

QCoro::Task<void> reorderBooks(std::vector<std::int32_t> bookIds)
{
    co_await callCore<ReorderBooks>(std::move(bookIds));
}

QCoro::Task<std::vector<CoreCoverCandidate>>
searchAllCoversByTitle(const std::string& title, const std::optional<std::string>& author,
                       bool extraSource)
{
    // The flag travels as an option that is always present.
    return callCore<SearchAllCoversByTitle>(title, author, std::optional<bool>(extraSource));
}

QCoro::Task<std::vector<CoreCoverCandidate>> searchAllCoversForBook(const std::string& isbn)
{
    return callCore<SearchAllCoversForBook>(isbn);
}

// The id and the record travel as separate arguments, and nothing here compares `bookId` with
// `book.id`.
QCoro::Task<CoreBook> updateBook(std::int32_t bookId, const CoreBook& book)
{
    return callCore<UpdateBook>(bookId, book);
}

} // namespace vellumora::native
