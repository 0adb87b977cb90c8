/*
 * Holds a fixed copy of one book with its cover, seed and borrow label for the detail sheet, and
 * passes a cover reload on to the callback it was given.
 */
#include "ui/network/peer_library/peer_book_sheet_controller.h"

namespace vellumora {

PeerBookSheetController::PeerBookSheetController(Book book, QString coverUrl, double seed,
                                                 bool showBorrow, PeerBorrowState::Label label,
                                                 std::function<void()> reloadCover, QObject* parent)
    : QObject(parent), book_(std::move(book)), coverUrl_(std::move(coverUrl)), seed_(seed),
      showBorrow_(showBorrow), label_(std::move(label)), reloadCover_(std::move(reloadCover))
{
}

// Missing or empty parts are left out before joining, so no stray separator appears: a year of
// 1965 without a publisher gives just "1965".
QString PeerBookSheetController::publisherLine() const
{
    QStringList parts;
    if (book_.publisher() && !book_.publisher()->isEmpty())
        parts << *book_.publisher();
    if (book_.publicationYear())
        parts << QString::number(*book_.publicationYear());
    return parts.join(QStringLiteral(" - "));
}

QString PeerBookSheetController::coverLabel() const
{
    return book_.author() && !book_.author()->isEmpty()
               ? book_.title() + QStringLiteral(", ") + *book_.author()
               : book_.title();
}

void PeerBookSheetController::reloadCover()
{
    // Calling an empty std::function would throw, so a sheet made without a callback ignores the
    // tap.
    if (reloadCover_)
        reloadCover_();
}

} // namespace vellumora
