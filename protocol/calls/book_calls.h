#pragma once

#include "protocol/call.h"
#include "protocol/records/book_records.h"

namespace vellumora::protocol {

struct CountBooks : Call<CallId::countBooks, std::int64_t>
{
};
struct CreateBook : Call<CallId::createBook, CoreBook, CoreBook /*id absent*/>
{
};
struct DeleteBook : Call<CallId::deleteBook, Unit, std::int32_t /*bookId*/>
{
};
struct EnrichMissingCovers : Call<CallId::enrichMissingCovers, std::int32_t>
{
};
// The first book in list order whose ISBN, reduced to its digits and capital X, is the given
// text reduced the same way; none when no book has it or the text is no 10 or 13 characters long.
struct FindBookByIsbn : Call<CallId::findBookByIsbn, std::optional<CoreBook>, std::string /*isbn*/>
{
};
// Which of the given ISBNs some book has, compared as digits and capital X: each held key once,
// reduced, in the order given.
struct FindCataloguedIsbns : Call<CallId::findCataloguedIsbns, std::vector<std::string>,
                                  std::vector<std::string> /*isbns*/>
{
};
// (unset, title = exact book title, tag = shelf name)
struct GetAllBooks : Call<CallId::getAllBooks, std::vector<CoreBook>, Unset,
                          std::optional<std::string>, std::optional<std::string>>
{
};
struct GetBookById : Call<CallId::getBookById, CoreBook, std::int32_t>
{
};
// The whole catalogue in list order and the change watermark of that same state, so that a
// catalogue kept by the application can be known to be current by the watermark alone.
struct GetLibraryCatalogue : Call<CallId::getLibraryCatalogue, CoreCatalogue>
{
};
struct GetLibraryViewStats : Call<CallId::getLibraryViewStats, std::string>
{
};
// Imports a book list file (CSV, text, or an xlsx workbook by its name) as the local API's
// POST /api/import/file does; the file's bytes as they are.
struct ImportBookList : Call<CallId::importBookList, CoreImportReply, std::string /*fileName*/,
                             std::vector<std::uint8_t> /*content*/>
{
};
// Replaces the catalogue with the catalogue document of the file at `path`, read by the core (a
// regular file it can read), as the local API's POST /api/import does with the document as its
// body; the answer is that route's status and body.
struct ImportCatalogueFile
    : Call<CallId::importCatalogueFile, CoreImportReply, std::string /*path*/>
{
};
struct LookupBookMetadata : Call<CallId::lookupBookMetadata, std::optional<CoreBookMetadata>,
                                 std::string /*isbn*/, std::optional<std::string> /*lang*/>
{
};
struct ReorderBooks : Call<CallId::reorderBooks, Unit, std::vector<std::int32_t> /*bookIds*/>
{
};
struct SearchAllCoversByTitle
    : Call<CallId::searchAllCoversByTitle, std::vector<CoreCoverCandidate>, std::string /*title*/,
           std::optional<std::string> /*author*/, std::optional<bool> /*extraSource*/>
{
};
struct SearchAllCoversForBook
    : Call<CallId::searchAllCoversForBook, std::vector<CoreCoverCandidate>, std::string /*isbn*/>
{
};
struct UpdateBook : Call<CallId::updateBook, CoreBook, std::int32_t /*bookId*/, CoreBook>
{
};

} // namespace vellumora::protocol
