// A book's detail sheet, borrowing, the borrow requests exchanged with the library, its directory
// card and contact, its covers and its website.

#include "ui/network/peer_library/peer_library_controller.h"

#include "providers/hub_directory_provider.h"
#include "providers/network/contact_unsealer.h"
#include "providers/theme_provider.h"
#include "services/api/api_service.h"
#include "services/bridge/ffi_service.h"
#include "services/covers/cover_disk_cache.h"
#include "services/covers/cover_image_loader.h"
#include "services/covers/peer_book_cover_cache_manager.h"
#include "ui/catalogue/view_prompts.h"
#include "ui/elements/sheets/snack_bar_host.h"
#include "ui/network/location/location_label_controller.h"
#include "ui/network/peer_library/peer_book_sheet_controller.h"
#include "ui/network/peer_library/peer_library_texts.h"
#include "utils/async/detached.h"
#include "utils/debug_log.h"

#include <QTimer>

namespace vellumora {

using logging::log;

QString PeerLibraryController::isbnAt(std::size_t position) const
{
    const auto isbn = session_->books().isbn(position);
    return QString::fromUtf8(isbn.data(), qsizetype(isbn.size()));
}

std::optional<std::int64_t> PeerLibraryController::copiesAt(std::size_t position) const
{
    return session_->books().availableCopies(position);
}

void PeerLibraryController::openBook(int row)
{
    if (row < 0 || row >= model_.count())
        return;
    // The row becomes a table position right away, since rows can be filtered or sorted again
    // while the sheet is open.
    runDetached(showBookDetails(model_.positionAt(row)));
}

void PeerLibraryController::borrowRow(int row)
{
    if (row < 0 || row >= model_.count())
        return;
    const std::size_t position = model_.positionAt(row);
    const PeerBookFacts& facts = session_->books().facts(position);
    if (!borrow_.canBorrow(isbnAt(position), facts.owned, copiesAt(position)))
        return;
    runDetached(requestBorrow(position));
}

// Opens the sheet, waits for its answer and goes on to the borrow request when that answer is
// "borrow". It takes a table position, so callers don't need the book to be among the shown rows.
QCoro::Task<void> PeerLibraryController::showBookDetails(std::size_t position)
{
    if (position >= session_->books().size())
        co_return;
    const std::optional<Book> book = session_->books().book(position);
    if (!book)
        co_return;
    QPointer self(this);
    const PeerBookFacts& facts = session_->books().facts(position);
    const QString cover = model_.peerCoverAt(position).value_or(QString());
    // The sheet is a child of this controller. If the controller is destroyed during the wait, the
    // sheet goes with it, and the early return after the wait has nothing left to delete.
    auto* sheet = new PeerBookSheetController(
        *book, cover, double(session_->books().seed(position)), canBorrowBooks(),
        borrow_.labelFor(isbnAt(position), facts.owned, copiesAt(position)),
        [self, cover] {
            if (!self || cover.isEmpty())
                return;
            PeerBookCoverCacheManager::instance()->removeFile(cover);
            CoverImageLoader::instance().evictFromMemory(cover);
        },
        this);
    const QVariantMap args{{QStringLiteral("sheet"), QVariant::fromValue<QObject*>(sheet)}};
    const std::optional<QVariant> answer =
        co_await prompts_->ask(QStringLiteral("bookDetails"), args);
    if (!self)
        co_return;
    sheet->deleteLater();
    if (!answer || answer->toString() != QLatin1String("borrow"))
        co_return;
    // The sheet's button was computed when it opened; the request goes as the sheet offered it.
    if (position < session_->books().size() &&
        borrow_.canBorrow(isbnAt(position), session_->books().facts(position).owned,
                          copiesAt(position)))
        co_await requestBorrow(position);
}

QCoro::Task<void> PeerLibraryController::requestBorrow(std::size_t position)
{
    if (position >= session_->books().size())
        co_return;
    QPointer self(this);
    // ISBN, title and address are read before the first wait, because the table can change during
    // it. The same ISBN later settles the mark set below.
    const QString isbn = isbnAt(position);
    const std::optional<Book> book = session_->books().book(position);
    const QString title = book ? book->title() : QString();
    const QString url = session_->savedUrl();
    // Marked before the request leaves, so the labels change at once and don't wait for the
    // network.
    borrow_.markSent(isbn);
    model_.borrowChanged();
    std::optional<ApiResponse> answer;
    try {
        if (deps_.requestBook) {
            answer = co_await deps_.requestBook(url, isbn, title);
        } else {
            answer = co_await deps_.api.requestBookByUrl(url, isbn, title);
        }
    } catch (...) {
        log(QStringLiteral("PeerBookList: borrow request failed"));
    }
    if (!self)
        co_return;
    const PeerBorrowState::Outcome outcome = borrow_.settle(isbn, answer);
    model_.borrowChanged();
    if (outcome.error)
        deps_.snackBars.error(deps_.translate(outcome.messageKey));
    else
        deps_.snackBars.success(deps_.translate(outcome.messageKey));
    // Emitted after success and error alike, but not when the controller was destroyed during the
    // request.
    emit borrowSettled();
}

// Reads outgoing and then incoming requests, and hands both to the borrow state in one call. If
// either read throws, neither list is loaded.
QCoro::Task<void> PeerLibraryController::loadPendingBorrowRequests()
{
    QPointer self(this);
    try {
        ApiResponse outgoing;
        if (deps_.outgoingRequests) {
            outgoing = co_await deps_.outgoingRequests();
        } else {
            outgoing = co_await deps_.api.getOutgoingRequests();
        }
        if (!self)
            co_return;
        ApiResponse incoming;
        if (deps_.incomingRequests) {
            incoming = co_await deps_.incomingRequests();
        } else {
            incoming = co_await deps_.api.getIncomingRequests();
        }
        if (!self)
            co_return;
        // Labels are signalled again just when load returns true.
        if (borrow_.load(outgoing.data, incoming.data, session_->args().url))
            model_.borrowChanged();
    } catch (...) {
        log(QStringLiteral("PeerBookList: the borrow requests could not be read"));
    }
    // This load and loadHubContactInfo share the counter. Each adds one at its end, after a
    // failure as well, so whichever finishes second emits sideLoaded.
    if (self && ++sideLoads_ == 2)
        emit sideLoaded();
}

QCoro::Task<void> PeerLibraryController::loadHubContactInfo()
{
    QPointer self(this);
    const auto node = session_->args().nodeId;
    // Without a node id or an enabled directory the card is skipped, but the count at the end
    // still goes up, so sideLoaded does not wait for it.
    if (node && !node->isEmpty() && directory_ && directory_->hubEnabled()) {
        try {
            const ContactUnsealer unsealer(*directory_);
            const std::optional<QString> contact = co_await unsealer.contactOf(*node);
            if (!self)
                co_return;
            // The contact is published before the profile is asked for, so it can show early and
            // stays if the profile call then throws.
            if (contact) {
                hubContactInfo_ = contact;
                emit changed();
            }
            std::optional<protocol::CoreHubProfile> record;
            if (deps_.hubProfile) {
                record = co_await deps_.hubProfile(*node);
            } else {
                record = co_await FfiService::instance().hubDirectoryGetProfile(*node);
            }
            if (!self)
                co_return;
            if (record) {
                hubProfile_ = HubProfile::fromCore(*record);
                location_->setLocation(hubProfile_->locationCountry(),
                                       hubProfile_->locationCityId());
                emit changed();
                // The directory is tested again because waits lie between this line and the first
                // test. The name refresh runs detached and does not hold back sideLoaded.
                if (directory_)
                    runDetached(directory_->refreshName(*node));
            }
        } catch (...) {
            // No card: the page works without it.
        }
    }
    if (self && ++sideLoads_ == 2)
        emit sideLoaded();
}

void PeerLibraryController::reloadCover(int row)
{
    if (row < 0 || row >= model_.count())
        return;
    const auto cover = model_.peerCoverAt(model_.positionAt(row));
    if (!cover || cover->isEmpty())
        return;
    // Both caches must lose the picture: with one left, the address the model hands out again
    // could be answered with the old image.
    PeerBookCoverCacheManager::instance()->removeFile(*cover);
    CoverImageLoader::instance().evictFromMemory(*cover);
    model_.reloadCover(row);
}

void PeerLibraryController::openWebsite()
{
    // Does nothing until loadHubContactInfo has stored a profile.
    if (hubProfile_)
        openPeerWebsite(hubProfile_->website(), deps_.openUrl);
}

} // namespace vellumora
