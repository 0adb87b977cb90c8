/*
 * Serves the book operations through ApiService and lets overlapping requests for the whole
 * catalogue share one read. getBooks first asks reusableRead for a finished read, then joins one
 * still running, and otherwise begins another with startRead. A read carries the write and refresh
 * counts it began with, and getBooks refuses to share it once either has moved. Creating,
 * updating, deleting and reordering books move the write count through WriteMark, while tagged
 * lists, single books, ISBN lookups and authors go straight to the API client.
 */
#include "data/repositories_impl/book_repository_impl.h"

#include "data/repositories_impl/repository_replies.h"
#include "providers/book_refresh_notifier.h"
#include "services/api/api_service.h"
#include "utils/async/detached.h"

#include <QCoro/QCoroFuture>
#include <QPromise>

namespace vellumora {

using nlohmann::ordered_json;

namespace {

// A write counts when it starts and again when it ends: a read that overlaps it is not shared.
struct WriteMark
{
    // Holds a reference to the repository's own counter, so the repository must outlive the
    // coroutine that owns the mark. A write taking the count from 4 to 5 and then to 6 leaves
    // reads begun at 4 or at 5 without a match.
    explicit WriteMark(int& writes) : writes(writes) { ++writes; }
    ~WriteMark() { ++writes; }
    int& writes;
};

// Separates an answer that can be read as a book from one that merely acknowledges the write. The
// key's presence is enough; its value is not looked at.
bool hasTitle(const ordered_json& body)
{
    return body.is_object() && body.contains("title");
}

} // namespace

// One whole-catalogue read and its outcome, owned jointly by the repository, the detached task and
// the callers waiting on it. The task fills in the books, watermark and error before it finishes
// the promise, so read them only once `done` has finished.
struct BookCatalogueRead
{
    QPromise<void> promise;
    QFuture<void> done;
    int writes = 0;
    int refreshes = 0;
    QList<Book> books;
    std::exception_ptr error;
    // The watermark taken before the read; none when there is no watermark or it failed.
    std::optional<std::string> watermark;
};

BookRepositoryImpl::BookRepositoryImpl(ApiService& api, const BookRefreshNotifier* notifier,
                                       Watermark watermark, CatalogueRead catalogue,
                                       std::shared_ptr<BookCatalogueRead> begun)
    : api_(api), notifier_(notifier), watermark_(std::move(watermark)),
      catalogue_(std::move(catalogue)), read_(std::move(begun))
{
    if (read_) {
        // Nothing was written through this repository nor refreshed before it existed.
        read_->writes = writes_;
        // A notifier may already have counted refreshes by now. With its count at 3, the 0 given
        // by beginCatalogueRead would make the first getBooks discard this read.
        read_->refreshes = refreshCount();
        ++catalogueReads_;
    }
}

std::shared_ptr<BookCatalogueRead> BookRepositoryImpl::beginCatalogueRead(CatalogueRead catalogue)
{
    // The null client and watermark are not touched as long as `catalogue` is callable, so an
    // empty one must not be passed here.
    return startRead(nullptr, nullptr, std::move(catalogue), 0, 0);
}

std::shared_ptr<BookCatalogueRead> BookRepositoryImpl::startRead(ApiService* api,
                                                                 Watermark watermark,
                                                                 CatalogueRead catalogue,
                                                                 int writes, int refreshes)
{
    auto read = std::make_shared<SharedRead>();
    read->writes = writes;
    read->refreshes = refreshes;
    read->done = read->promise.future();
    read->promise.start();
    // The lambda captures nothing and takes its state as parameters: those are kept in the
    // coroutine frame, while captures would die with the temporary lambda at the first suspension.
    runDetached([](ApiService* api, Watermark watermark, CatalogueRead catalogue,
                   std::shared_ptr<SharedRead> r) -> QCoro::Task<void> {
        if (catalogue) {
            try {
                BookCatalogue read = co_await catalogue();
                r->books = std::move(read.books);
                r->watermark = std::move(read.watermark);
            } catch (...) {
                // Kept instead of thrown, because nobody awaits this task; the promise still
                // finishes and getBooks rethrows to its waiters.
                r->error = std::current_exception();
            }
            r->promise.finish();
            co_return;
        }
        // The watermark must come before the books. A change between the two then leaves an older
        // watermark, which costs a reread later; the reverse order could pass outdated books off
        // as current.
        try {
            if (watermark)
                r->watermark = co_await watermark();
        } catch (...) {
            r->watermark.reset(); // the read is simply not reused
        }
        try {
            r->books = co_await api->getBooks(std::nullopt);
        } catch (...) {
            r->error = std::current_exception();
        }
        r->promise.finish();
    }(api, std::move(watermark), std::move(catalogue), read));
    return read;
}

BookRepositoryImpl::~BookRepositoryImpl() = default;

int BookRepositoryImpl::refreshCount() const
{
    // Without a notifier the count stays 0, so refreshes play no part in the comparisons.
    return notifier_ ? notifier_->refreshCount() : 0;
}

QCoro::Task<QList<Book>> BookRepositoryImpl::getBooks(std::optional<QString> tag)
{
    if (tag)
        co_return co_await api_.getBooks(std::move(tag));
    const std::shared_ptr<SharedRead> reused = co_await reusableRead();
    if (reused) {
        QList<Book> books = reused->books;
        co_return books;
    }
    // Fetched after the await above, since another caller may have begun a read in the meantime
    // that this one can join.
    std::shared_ptr<SharedRead> read = read_;
    if (!read || read->done.isFinished() || read->writes != writes_ ||
        read->refreshes != refreshCount()) {
        read = startRead(&api_, watermark_, catalogue_, writes_, refreshCount());
        // Stored before waiting so that the next caller finds it. Callers still waiting on a
        // replaced read hold their own pointer to it.
        read_ = read;
        ++catalogueReads_;
    }
    QFuture<void> done = read->done;
    co_await done;
    // A failure reaches each caller that shared the read, but reusableRead turns such a read down,
    // so a later call tries again.
    if (read->error)
        std::rethrow_exception(read->error);
    QList<Book> books = read->books; // every sharer gets its own copy
    co_return books;
}

QCoro::Task<std::shared_ptr<BookRepositoryImpl::SharedRead>> BookRepositoryImpl::reusableRead()
{
    std::shared_ptr<SharedRead> read = read_;
    // A read still running is refused here as well; getBooks joins it by its own check.
    if (!watermark_ || !read || !read->done.isFinished() || read->error || !read->watermark)
        co_return std::shared_ptr<SharedRead>();
    const int writes = writes_;
    const int refreshes = refreshCount();
    if (read->writes != writes || read->refreshes != refreshes)
        co_return std::shared_ptr<SharedRead>();
    std::optional<std::string> now;
    try {
        now = co_await watermark_();
    } catch (...) {
        // Failing to get a watermark does not fail the caller; it leads to a fresh read.
        co_return std::shared_ptr<SharedRead>();
    }
    // Nothing may have changed while the watermark was asked for either.
    if (now != read->watermark || writes_ != writes || refreshCount() != refreshes)
        co_return std::shared_ptr<SharedRead>();
    co_return read;
}

QCoro::Task<Book> BookRepositoryImpl::getBook(std::int64_t bookId)
{
    co_return co_await api_.getBook(bookId);
}

QCoro::Task<Book> BookRepositoryImpl::createBook(ordered_json book)
{
    // The mark lives until the coroutine ends, so it also spans the follow-up getBook and is
    // released when the write throws.
    const WriteMark mark(writes_);
    const ApiResponse reply = co_await api_.createBook(std::move(book));
    if (repository_replies::statusIn(reply, 201, 200)) {
        if (hasTitle(reply.data))
            co_return Book::fromJson(reply.data);
        // An answer such as {"id": 12} leads to getBook(12).
        if (reply.data.is_object() && reply.data.contains("id") &&
            reply.data["id"].is_number_integer())
            co_return co_await api_.getBook(reply.data["id"].get<std::int64_t>());
    }
    // Reached on a refused status, and also on 201 or 200 with neither a title nor an integer id.
    repository_replies::fail("create book", reply);
}

QCoro::Task<Book> BookRepositoryImpl::updateBook(std::int64_t bookId, ordered_json changes)
{
    const WriteMark mark(writes_);
    const ApiResponse reply = co_await api_.updateBook(bookId, std::move(changes));
    if (!reply.hasStatus(200))
        repository_replies::fail("update book", reply);
    if (hasTitle(reply.data))
        co_return Book::fromJson(reply.data);
    co_return co_await api_.getBook(bookId);
}

QCoro::Task<void> BookRepositoryImpl::deleteBook(std::int64_t bookId)
{
    const WriteMark mark(writes_);
    const ApiResponse reply = co_await api_.deleteBook(bookId);
    if (!reply.hasStatus(200))
        repository_replies::fail("delete book", reply);
}

QCoro::Task<std::optional<Book>> BookRepositoryImpl::findBookByIsbn(QString isbn)
{
    co_return co_await api_.findBookByIsbn(std::move(isbn));
}

QCoro::Task<void> BookRepositoryImpl::reorderBooks(QList<std::int64_t> bookIds)
{
    // The order of the list counts as catalogue content, so reordering ends sharing like the other
    // writes.
    const WriteMark mark(writes_);
    co_await api_.reorderBooks(std::move(bookIds));
}

QCoro::Task<QStringList> BookRepositoryImpl::getAllAuthors()
{
    co_return co_await api_.getAllAuthors();
}

} // namespace vellumora
