/*
 * Drives one page on which a book borrowed from a contact is found by ISBN or typed in, then
 * stored. The slots start detached coroutines: a look-up fills the title, the author and either
 * the library match or the online result, and confirming turns these into a book record, when one
 * is needed, and a copy record. The coroutines share `loading_`, which keeps a borrowing from
 * starting during a look-up, and `lookupSerial_`, which tells a stale answer from the current one.
 * After a wait they check that the controller still exists before touching its members.
 */
#include "ui/loans/borrow_sale/borrow_book_controller.h"

#include "data/repositories/book_repository.h"
#include "data/repositories/copy_repository.h"
#include "providers/theme_provider.h"
#include "services/api/api_service.h"
#include "services/app_exception.h"
#include "ui/elements/sheets/snack_bar_host.h"
#include "utils/async/detached.h"
#include "utils/locale/label_text.h"

#include <QPointer>

namespace vellumora {

using nlohmann::ordered_json;

namespace {

// Reads the member only when it is a string, because get() throws on another type. A missing key,
// a null or a number such as 12 gives an empty text.
QString textOf(const ordered_json& map, const char* key)
{
    const auto it = map.find(key);
    return it != map.end() && it->is_string() ? QString::fromStdString(it->get<std::string>())
                                              : QString();
}

// Unlike textOf(), keeps the member's JSON type, so a numeric year stays a number. Without a
// result or without the key the answer is JSON null, which the book record then carries as an
// explicit null.
ordered_json valueOf(const std::optional<ordered_json>& map, const char* key)
{
    if (!map || !map->is_object())
        return nullptr;
    const auto it = map->find(key);
    return it != map->end() ? *it : ordered_json();
}

// The new book's id in a creation reply: its "id", else the "id" of its "book".
std::optional<std::int64_t> createdBookId(const ordered_json& data)
{
    if (!data.is_object())
        return std::nullopt;
    // Only an integer counts: {"id": 12} gives 12, while {"id": "12"} is passed over and the
    // nested book is tried next.
    if (const auto id = data.find("id"); id != data.end() && id->is_number_integer())
        return id->get<std::int64_t>();
    if (const auto book = data.find("book"); book != data.end() && book->is_object()) {
        if (const auto id = book->find("id"); id != book->end() && id->is_number_integer())
            return id->get<std::int64_t>();
    }
    return std::nullopt;
}

// An empty field goes into the record as null, not as an empty string.
ordered_json borrowTextOrNull(const QString& text)
{
    return text.isEmpty() ? ordered_json() : ordered_json(text.toStdString());
}

} // namespace

BorrowBookController::BorrowBookController(Deps deps, Contact lender, QObject* parent)
    : QObject(parent), deps_(std::move(deps)), lender_(std::move(lender))
{
}

QString BorrowBookController::text(const char* key) const
{
    return deps_.translate(QString::fromLatin1(key));
}

void BorrowBookController::setTitle(const QString& text)
{
    // Setting the same text again emits nothing, so a field bound to the property cannot keep
    // setting off changed().
    if (title_ == text)
        return;
    title_ = text;
    // The error was about the old text; confirmBorrow() checks the new one.
    titleError_.clear();
    emit changed();
}

void BorrowBookController::setAuthor(const QString& text)
{
    if (author_ == text)
        return;
    author_ = text;
    emit changed();
}

void BorrowBookController::setIsbn(const QString& text)
{
    if (isbn_ == text)
        return;
    isbn_ = text;
    // What the previous ISBN found is not this book: a borrowing would land on the wrong one.
    dropLookup();
    lookup_.reset();
    libraryBook_.reset();
    errorText_.clear();
    emit changed();
}

void BorrowBookController::dropLookup()
{
    // A running borrowing has `loading_` on too and must keep it: clearing it here would let a
    // second confirmation start while the first still waits.
    if (!loading_ || borrowing_)
        return;
    // The waiting look-up holds the older number and will return without writing anything, so
    // `loading_` has to be cleared here in its place.
    ++lookupSerial_;
    loading_ = false;
}

QVariantMap BorrowBookController::preview() const
{
    if (!lookup_)
        return {};
    QStringList details;
    const QString publisher = textOf(*lookup_, "publisher");
    if (!publisher.isEmpty())
        details.append(publisher);
    const ordered_json year = valueOf(lookup_, "year");
    // A publisher and the year 1998 become "publisher - 1998"; either one alone stands without the
    // dash. A year that is not an integer is left out of the card.
    if (year.is_number_integer())
        details.append(QString::number(year.get<std::int64_t>()));
    // Title and author come from the editable fields, not from the result, so the card follows
    // what the user types.
    return {{QStringLiteral("title"), title_},
            {QStringLiteral("author"), author_},
            {QStringLiteral("details"), details.join(QStringLiteral(" - "))},
            {QStringLiteral("coverUrl"), textOf(*lookup_, "cover_url")}};
}

QVariantMap BorrowBookController::existing() const
{
    if (!libraryBook_)
        return {};
    return {{QStringLiteral("title"), libraryBook_->title()},
            {QStringLiteral("author"), libraryBook_->author().value_or(QString())}};
}

ordered_json BorrowBookController::bookRecord() const
{
    // The fields' title and author are used, as the user may have corrected them. Cover, publisher
    // and year have no field: they come from the online result and are null without one.
    ordered_json book = ordered_json::object();
    book["title"] = title_.toStdString();
    book["author"] = borrowTextOrNull(author_);
    book["isbn"] = borrowTextOrNull(isbn_.trimmed());
    book["cover_url"] = valueOf(lookup_, "cover_url");
    book["publisher"] = valueOf(lookup_, "publisher");
    book["publication_year"] = valueOf(lookup_, "year");
    book["owned"] = false;
    return book;
}

ordered_json BorrowBookController::copyRecord(std::int64_t bookId) const
{
    // A lender without an id still gets a note, ending in "(ID: ?)"; with id 7 it ends in "(ID:
    // 7)".
    const QString lenderId = lender_.id() ? QString::number(*lender_.id()) : QStringLiteral("?");
    ordered_json copy = ordered_json::object();
    copy["book_id"] = bookId;
    copy["status"] = "borrowed";
    copy["is_temporary"] = true;
    copy["notes"] = LabelText::join(text(LabelText::kKey), text("borrowed_from"),
                                    lender_.displayName() + QStringLiteral(" (ID: ") + lenderId +
                                        QLatin1Char(')'))
                        .toStdString();
    copy["acquisition_date"] = deps_.today().toString(Qt::ISODate).toStdString();
    // The lender by name for the loans lists, as the book page's own borrowing writes it.
    copy["lender_display_name"] = lender_.fullName().toStdString();
    copy["borrow_source"] = "contact";
    return copy;
}

void BorrowBookController::search()
{
    runDetached(lookUp(isbn_));
}

void BorrowBookController::submitIsbn(const QString& text)
{
    // Goes first because it drops the earlier finds and a look-up still running. When the text is
    // unchanged it does nothing, and the look-up below simply runs again.
    setIsbn(text);
    runDetached(lookUp(text));
}

void BorrowBookController::scan()
{
    runDetached(scanIsbn());
}

void BorrowBookController::confirm()
{
    runDetached(confirmBorrow());
}

void BorrowBookController::back()
{
    deps_.close(QVariant());
}

// Asks the library first and goes online only when it has no such book. `isbn` is taken by value:
// the coroutine may go on after its caller has returned, when a reference could dangle.
QCoro::Task<void> BorrowBookController::lookUp(QString isbn)
{
    QPointer self(this);
    if (isbn.trimmed().isEmpty() || borrowing_)
        co_return;
    // Each look-up takes its own number. If number 1 still waits when number 2 starts, the answer
    // to 1 finds 1 != 2 and returns without touching the fields or `loading_`, which by then
    // belong to number 2.
    const int serial = ++lookupSerial_;
    loading_ = true;
    errorText_.clear();
    // An earlier match must not outlive a look-up that finds nothing or fails: confirmBorrow()
    // would add the copy to that book.
    libraryBook_.reset();
    emit changed();
    try {
        std::optional<Book> found = co_await deps_.books.findBookByIsbn(isbn);
        if (!self || serial != lookupSerial_)
            co_return;
        if (found) {
            title_ = found->title();
            author_ = found->author().value_or(QString());
            libraryBook_ = std::move(found);
            loading_ = false;
            emit changed();
            co_return;
        }
        std::optional<ordered_json> result =
            co_await deps_.api.lookupBook(isbn, deps_.settings.locale());
        if (!self || serial != lookupSerial_)
            co_return;
        loading_ = false;
        // Nothing found leaves the title and author as they are, so the book can still be entered
        // by hand and borrowed.
        if (!result) {
            lookup_.reset();
            errorText_ = text("book_not_found");
        } else {
            title_ = textOf(*result, "title");
            author_ = textOf(*result, "author");
            lookup_ = std::move(result);
        }
        emit changed();
    } catch (const CataloguesOffline&) {
        if (!self || serial != lookupSerial_)
            co_return;
        loading_ = false;
        lookup_.reset();
        errorText_ = text("catalogues_offline") + QStringLiteral(". ") +
                     text("catalogues_offline_form_hint");
        emit changed();
    } catch (const std::exception& e) {
        if (!self || serial != lookupSerial_)
            co_return;
        loading_ = false;
        errorText_ = QString::fromStdString(e.what());
        emit changed();
    }
}

QCoro::Task<void> BorrowBookController::scanIsbn()
{
    QPointer self(this);
    // Refused during a look-up or a borrowing, since the scanned ISBN would replace the one being
    // worked on.
    if (loading_)
        co_return;
    const QVariant scanned = co_await deps_.push(QStringLiteral("/scan"), QVariant());
    if (!self)
        co_return;
    // A result that is not a string counts as no scan and leaves the page unchanged.
    const QString isbn = scanned.typeId() == QMetaType::QString ? scanned.toString() : QString();
    if (isbn.isEmpty())
        co_return;
    setIsbn(isbn);
    co_await lookUp(isbn);
}

// Settles the book id in three steps, each used only when the one before gave none: the library
// match already shown, a search of the library by ISBN, a newly created book. The copy is added
// last because its record needs that id.
QCoro::Task<void> BorrowBookController::confirmBorrow()
{
    QPointer self(this);
    if (loading_)
        co_return;
    titleError_ = title_.trimmed().isEmpty() ? text("title_required") : QString();
    if (!titleError_.isEmpty()) {
        emit changed();
        co_return;
    }
    // `loading_` turns away a second confirmation and a scan; `borrowing_` turns away look-ups and
    // tells dropLookup() that this wait is not a look-up it may end.
    loading_ = true;
    borrowing_ = true;
    errorText_.clear();
    emit changed();
    try {
        std::optional<std::int64_t> bookId = libraryBook_ ? libraryBook_->id() : std::nullopt;
        const QString isbn = isbn_.trimmed();
        if (!bookId && !isbn.isEmpty()) {
            // Not looked up (or looked up before a change): the catalogue may hold it already.
            const std::optional<Book> found = co_await deps_.books.findBookByIsbn(isbn);
            if (!self)
                co_return;
            if (found)
                bookId = found->id();
        }
        // Also reached without an ISBN: there is nothing to search by, so the typed book is
        // created.
        if (!bookId) {
            const ApiResponse reply = co_await deps_.api.createBook(bookRecord());
            if (!self)
                co_return;
            bookId = createdBookId(reply.data);
            // Without an id the copy could not be tied to its book, so this ends in the handler
            // below like a failed request.
            if (!bookId)
                throw AppException(QStringLiteral("Failed to get book ID from response"));
        }
        co_await deps_.copies.createCopy(copyRecord(*bookId));
        if (!self)
            co_return;
        // `loading_` and `borrowing_` stay on after success, so nothing more can be confirmed
        // while the page closes.
        deps_.snackBars.success(text("book_borrowed_success") + QLatin1Char(' ') +
                                lender_.displayName());
        deps_.close(true);
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        // Both flags are released so that the user can correct the fields and confirm again.
        loading_ = false;
        borrowing_ = false;
        errorText_ = QString::fromStdString(e.what());
        emit changed();
        deps_.snackBars.error(LabelText::join(text(LabelText::kKey), text("error"), errorText_));
    }
}

} // namespace vellumora
