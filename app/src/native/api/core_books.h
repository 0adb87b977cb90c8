#pragma once

// The book calls of the core. Arguments are in wire order; every call fails at once with
// NativeStateError before NativeLib::init(), and an error reply fails it with the core's text.

#include "protocol/calls/book_calls.h"

#include <QCoro/QCoroTask>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vellumora::native {

QCoro::Task<std::int64_t> countBooks();
// `book.id` stays absent; the answer carries the new id.
QCoro::Task<protocol::CoreBook> createBook(const protocol::CoreBook& book);
QCoro::Task<void> deleteBook(std::int32_t bookId);
// How many books got a cover from the outside catalogues.
QCoro::Task<std::int32_t> enrichMissingCovers();
// The first book in list order with this ISBN (compared as digits and capital X); none when
// there is none.
QCoro::Task<std::optional<protocol::CoreBook>> findBookByIsbn(const std::string& isbn);
// Which of the ISBNs some book has, reduced to digits and capital X, each once, in the order given.
QCoro::Task<std::vector<std::string>> findCataloguedIsbns(std::vector<std::string> isbns);
// An unknown id is an error reply.
QCoro::Task<protocol::CoreBook> getBookById(std::int32_t bookId);
// A JSON object {"total_peer", "total_follower", "total", "daily"}.
QCoro::Task<std::string> getLibraryViewStats();
// The file's bytes as they are; the answer is the local API's for the same file.
QCoro::Task<protocol::CoreImportReply> importBookList(const std::string& fileName,
                                                      std::vector<std::uint8_t> content);
// The core reads the catalogue document at `path` itself; the answer is the local API's for the
// same document.
QCoro::Task<protocol::CoreImportReply> importCatalogueFile(const std::string& path);
// None when nothing was found.
QCoro::Task<std::optional<protocol::CoreBookMetadata>>
lookupBookMetadata(const std::string& isbn, const std::optional<std::string>& lang);
QCoro::Task<void> reorderBooks(std::vector<std::int32_t> bookIds);
QCoro::Task<std::vector<protocol::CoreCoverCandidate>>
searchAllCoversByTitle(const std::string& title, const std::optional<std::string>& author,
                       bool extraSource);
QCoro::Task<std::vector<protocol::CoreCoverCandidate>>
searchAllCoversForBook(const std::string& isbn);
// A whole-record replace; `book.id` carries `bookId` as well.
QCoro::Task<protocol::CoreBook> updateBook(std::int32_t bookId, const protocol::CoreBook& book);

} // namespace vellumora::native
