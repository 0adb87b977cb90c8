#pragma once

#include "data/repositories/book_repository.h"
#include "models/books/book_catalogue.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace vellumora {

class ApiService;
class BookRefreshNotifier;
struct BookCatalogueRead;

// The books over the application's ApiService, in either of its modes.
//
// Reads of the whole catalogue that overlap share one read, as long as nothing was written since
// it began: no write through this repository and no refresh of the notifier (which every screen
// that changes the catalogue fires). Two live lists reloading on one change cost one read.
//
// With a change watermark (the core's, in bridge mode) a finished read is also reused while the
// watermark, the writes and the refreshes are all as they were when it began: pages stacked over
// each other then hold one catalogue list between them, not one each.
class BookRepositoryImpl : public BookRepository
{
public:
    // An opaque text that changes with every change of user data; none when there is none.
    using Watermark = std::function<QCoro::Task<std::optional<std::string>>()>;
    // The whole catalogue with the watermark of the same state, in one read: where there is one,
    // a whole-catalogue read starts at once instead of after a round trip for the watermark.
    using CatalogueRead = std::function<QCoro::Task<BookCatalogue>()>;

    // `api` (and `notifier`, when given) must outlive the repository. `begun`, when given, is a
    // whole-catalogue read started before the repository existed (beginCatalogueRead): the
    // repository takes it as its own first read, shared and reused like any other.
    explicit BookRepositoryImpl(ApiService& api, const BookRefreshNotifier* notifier = nullptr,
                                Watermark watermark = nullptr, CatalogueRead catalogue = nullptr,
                                std::shared_ptr<BookCatalogueRead> begun = nullptr);
    ~BookRepositoryImpl() override;

    // Starts the whole-catalogue read `catalogue` at once, before the repository that will take
    // it is made; it runs on without anyone awaiting it.
    static std::shared_ptr<BookCatalogueRead> beginCatalogueRead(CatalogueRead catalogue);

    QCoro::Task<QList<Book>> getBooks(std::optional<QString> tag = std::nullopt) override;
    QCoro::Task<Book> getBook(std::int64_t bookId) override;
    // Accepts 201 and 200: the answered book when it has a title, else the book read again by the
    // answered id.
    QCoro::Task<Book> createBook(nlohmann::ordered_json book) override;
    // Accepts 200: the answered book when it has a title, else the book read again.
    QCoro::Task<Book> updateBook(std::int64_t bookId, nlohmann::ordered_json changes) override;
    QCoro::Task<void> deleteBook(std::int64_t bookId) override;
    QCoro::Task<std::optional<Book>> findBookByIsbn(QString isbn) override;
    QCoro::Task<void> reorderBooks(QList<std::int64_t> bookIds) override;
    QCoro::Task<QStringList> getAllAuthors() override;

    // Whole-catalogue reads sent to the API client (for tests).
    int catalogueReads() const { return catalogueReads_; }

private:
    using SharedRead = BookCatalogueRead;

    int refreshCount() const;
    // The finished read when it may be reused now.
    QCoro::Task<std::shared_ptr<SharedRead>> reusableRead();
    // Starts a read with the counts of writes and refreshes it begins with.
    static std::shared_ptr<SharedRead> startRead(ApiService* api, Watermark watermark,
                                                 CatalogueRead catalogue, int writes,
                                                 int refreshes);

    ApiService& api_;
    const BookRefreshNotifier* notifier_;
    Watermark watermark_;
    CatalogueRead catalogue_;
    int writes_ = 0;
    int catalogueReads_ = 0;
    std::shared_ptr<SharedRead> read_;
};

} // namespace vellumora
