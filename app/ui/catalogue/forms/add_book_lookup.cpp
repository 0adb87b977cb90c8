// The add form's ISBN look-up: the listener of the ISBN field, its 800 ms wait, the duplicate
// check against the catalogue, filling the empty fields from the outside catalogues, and the
// copy added to the book already catalogued.

#include "ui/catalogue/forms/add_book_controller.h"

#include "data/repositories/book_repository.h"
#include "data/repositories/copy_repository.h"
#include "services/app_exception.h"
#include "services/bridge/ffi_service_policy.h"
#include "ui/catalogue/forms/author_field_controller.h"
#include "ui/catalogue/forms/edit_book_values.h"
#include "ui/elements/sheets/snack_bar_host.h"
#include "utils/async/detached.h"
#include "utils/locale/label_text.h"
#include "utils/text/isbn_validator.h"

#include <QDebug>

namespace vellumora {

namespace {

using EditBookValues::jsonText;
using ffi_policy::errorText;

} // namespace

// Only decides whether to arm isbnTimer_; the look-up itself starts in onIsbnTimer. A cleaned text
// that is not 10 or 13 characters long arms nothing, nor does an edit made while a look-up runs.
void AddBookController::onIsbnChanged()
{
    if (closed_ || saving_)
        return;
    if (isbn_ == lastIsbnText_)
        return;
    lastIsbnText_ = isbn_;
    const QString cleaned = cleanedIsbn(isbn_);
    // The last look-up is remembered only while the text still begins with it. After 0306406152,
    // deleting the final 2 forgets it, so typing the 2 again starts a new look-up; adding
    // characters keeps it.
    if (lastLookedUpIsbn_ && !cleaned.startsWith(*lastLookedUpIsbn_))
        lastLookedUpIsbn_.reset();
    if ((cleaned.size() != 10 && cleaned.size() != 13) || fetchingDetails())
        return;
    if (lastLookedUpIsbn_ && cleaned == *lastLookedUpIsbn_)
        return;
    timerIsbn_ = cleaned;
    // Starting a running QTimer restarts its wait. An edit that returned earlier leaves the old
    // timer running, which is why onIsbnTimer compares the text again.
    isbnTimer_.start();
}

void AddBookController::onIsbnTimer()
{
    if (closed_ || saving_)
        return;
    const QString wanted = timerIsbn_;
    if (cleanedIsbn(isbn_) != wanted)
        return;
    // A wrong checksum only warns, and not twice in a row for the same number; the look-up still
    // runs.
    if (!IsbnValidator::isValid(wanted) && lastWarnedIsbn_ != wanted) {
        lastWarnedIsbn_ = wanted;
        s_.snackBars.info(text("isbn_checksum_warning"));
    }
    runDetached(fetchBookDetails(wanted));
}

void AddBookController::lookUpNow()
{
    runDetached(fetchBookDetails(isbn_));
}

// Asks the outside catalogues only when the library does not hold the ISBN. Errors are kept in
// locals and reported after the last test of self, as the form may be destroyed during either
// wait.
QCoro::Task<void> AddBookController::fetchBookDetails(QString isbn)
{
    lastLookedUpIsbn_ = isbn;
    if (closed_)
        co_return;
    QPointer self(this);
    // A count, not a flag: lookUpNow can start a second look-up while one is still running.
    ++fetchingDetails_;
    emit busyChanged();
    std::exception_ptr failure;
    bool offline = false;
    try {
        const std::optional<Book> existing = co_await s_.books.findBookByIsbn(isbn);
        if (!self)
            co_return;
        if (existing) {
            existingBook_ = existing;
            isbnExists_ = true;
        } else {
            existingBook_.reset();
            isbnExists_ = false;
            // Takes down the duplicate notice before the outside look-up, which may take a while.
            emit busyChanged();
            const std::optional<nlohmann::ordered_json> result = co_await s_.lookup(isbn);
            if (!self)
                co_return;
            if (!result) {
                // Orange: the form is still usable, the user types what nobody knew.
                s_.snackBars.warning(text("book_not_found"));
            } else {
                fillFromLookup(*result);
                s_.snackBars.success(text("book_details_found"));
            }
        }
    } catch (const CataloguesOffline&) {
        offline = true;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (offline)
        s_.snackBars.info(text("catalogues_offline") + QStringLiteral(". ") +
                          text("catalogues_offline_form_hint"));
    if (failure) {
        qDebug().noquote() << "Error fetching ISBN: " + errorText(failure);
        s_.snackBars.error(text("error_fetching_isbn"));
    }
    // The early returns after the count was raised happen only when the form is gone, so a living
    // form gets its count back after success and failure alike.
    --fetchingDetails_;
    emit busyChanged();
}

void AddBookController::fillFromLookup(const nlohmann::ordered_json& result)
{
    if (title_.isEmpty())
        title_ = jsonText(result, "title");
    if (authors_->authors().isEmpty()) {
        const QString author = jsonText(result, "author");
        if (!author.isEmpty())
            authors_->setAuthors(AuthorFieldController::namesFromLookup(author));
    }
    if (publisher_.isEmpty())
        publisher_ = jsonText(result, "publisher");
    if (summary_.isEmpty())
        summary_ = jsonText(result, "summary");
    if (year_.isEmpty())
        year_ = jsonText(result, "year");
    if (coverAddress_.isEmpty())
        coverAddress_ = jsonText(result, "cover_url");
    const auto profiles = result.find("authors_data");
    // Profiles are replaced even when the author chips were already there; a result without any
    // leaves the earlier ones in place.
    if (profiles != result.end() && !profiles->is_null())
        authorProfiles_ = *profiles;
    emit fieldsChanged();
}

void AddBookController::addCopy()
{
    runDetached(addCopyOfExisting());
}

QCoro::Task<void> AddBookController::addCopyOfExisting()
{
    if (!existingBook_ || !existingBook_->id() || addingCopy_)
        co_return;
    // Copied before the wait, since a look-up finishing meanwhile can replace or clear
    // existingBook_.
    const std::int64_t bookId = *existingBook_->id();
    QPointer self(this);
    addingCopy_ = true;
    emit busyChanged();
    std::exception_ptr failure;
    nlohmann::ordered_json copy;
    copy["book_id"] = bookId;
    copy["status"] = "available";
    try {
        co_await s_.copies.createCopy(std::move(copy));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        // Only a failure clears the flag, to allow another try. After success it stays set, so a
        // second press before the form is gone adds no second copy.
        addingCopy_ = false;
        emit busyChanged();
        s_.snackBars.error(
            LabelText::join(text(LabelText::kKey), text("error"), errorText(failure)));
        co_return;
    }
    s_.snackBars.success(text("copy_added"));
    closeWith(QVariant::fromValue(qint64(bookId)));
}

void AddBookController::viewExisting()
{
    if (existingBook_ && existingBook_->id() && s_.open)
        s_.open(QStringLiteral("/books/%1").arg(*existingBook_->id()));
}

void AddBookController::scanIsbn()
{
    // The form is a parameter, not a capture: a coroutine keeps its parameters in its own frame,
    // while captures would go with the temporary lambda during the wait.
    runDetached([](QPointer<AddBookController> self) -> QCoro::Task<void> {
        const QVariant scanned = co_await self->s_.push(QStringLiteral("/scan"));
        if (!self || self->closed_)
            co_return;
        const QString text = scanned.toString();
        if (!text.isEmpty())
            self->setIsbn(text);
    }(this));
}

void AddBookController::searchOnline()
{
    runDetached([](QPointer<AddBookController> self) -> QCoro::Task<void> {
        const QVariant added = co_await self->s_.push(QStringLiteral("/search/external"));
        // Only a real bool closes the form, not a text or number that converts to true. The result
        // passed on is true, not a book id.
        if (self && added.typeId() == QMetaType::Bool && added.toBool())
            self->closeWith(true);
    }(this));
}

} // namespace vellumora
