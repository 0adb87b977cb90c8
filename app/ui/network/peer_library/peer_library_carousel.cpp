// The recently-added strip above a peer's books: chosen off the event loop from every book the
// session holds, before the page's search, and opening a cover as the page's own tiles do.

#include "ui/network/peer_library/peer_library_controller.h"

#include "providers/carousel_selection.h"
#include "utils/async/detached.h"
#include "utils/covers/cover_url_resolver.h"

#include <QCoro/QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

namespace vellumora {

namespace {

struct PeerCarouselChoice
{
    QList<Book> books;
    std::vector<std::size_t> positions; // in the table, one per book
    CarouselSelection selection;
};

// Decodes the peer's books (those whose text reads as a book) and chooses among them. The chosen
// ones carry their covers as the page's tiles fetch them: the peer's own paths through the proxy.
PeerCarouselChoice choosePeerCarouselBooks(const PeerBookChunk& table, const QDateTime& now,
                                           const QString& peerUrl)
{
    PeerCarouselChoice choice;
    choice.books.reserve(qsizetype(table.size()));
    choice.positions.reserve(table.size());
    for (std::size_t i = 0; i < table.size(); ++i) {
        std::optional<Book> book = table.book(i);
        if (!book)
            continue;
        choice.books.append(std::move(*book));
        choice.positions.push_back(i);
    }
    choice.selection = CarouselSelection::select(choice.books, now);
    for (const int i : choice.selection.selected) {
        Book& book = choice.books[i];
        book = book.copyWithCoverUrl(
            CoverUrlResolver::resolveForPeer(book.id(), book.storedCoverUrl(), peerUrl));
    }
    return choice;
}

} // namespace

void PeerLibraryController::queueCarouselSelection()
{
    // Pages arriving while a pass runs are taken in by one more pass after it.
    if (carouselSelecting_) {
        carouselAgain_ = true;
        return;
    }
    runDetached(selectCarouselBooks());
}

QCoro::Task<void> PeerLibraryController::selectCarouselBooks()
{
    QPointer self(this);
    carouselSelecting_ = true;
    do {
        carouselAgain_ = false;
        const int serial = tableSerial_;
        // A const copy of the table may be read on another thread; the session's is not.
        auto table = std::make_shared<const PeerBookChunk>(session_->books());
        const QDateTime now = deps_.clock ? deps_.clock() : QDateTime::currentDateTime();
        const QString peerUrl = session_->effectiveUrl();
        QFuture<PeerCarouselChoice> choosing = QtConcurrent::run(
            [table, now, peerUrl] { return choosePeerCarouselBooks(*table, now, peerUrl); });
        // Awaited as a future without a value: awaiting the typed one copies its result.
        QFuture<void> waiting(choosing);
        co_await waiting;
        if (!self)
            co_return;
        PeerCarouselChoice choice = choosing.takeResult();
        carouselPositions_ = std::move(choice.positions);
        carouselSerial_ = serial;
        carousel_->setBooks(std::move(choice.books), std::move(choice.selection));
        emit carouselSelected();
    } while (carouselAgain_);
    carouselSelecting_ = false;
}

void PeerLibraryController::openCarouselBook(int index)
{
    // A cover chosen from books since replaced would open another book.
    if (carouselSerial_ != tableSerial_ || index < 0 ||
        std::size_t(index) >= carouselPositions_.size())
        return;
    runDetached(showBookDetails(carouselPositions_[std::size_t(index)]));
}

} // namespace vellumora
