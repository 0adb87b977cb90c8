// The action area of the book details page: editing, copies, metadata refresh, deletion, and the
// return, borrow and give-back flows.

#include "ui/catalogue/details/book_details_controller.h"

#include "data/repositories/book_repository.h"
#include "data/repositories/contact_repository.h"
#include "data/repositories/copy_repository.h"
#include "data/repositories/loan_repository.h"
#include "models/contacts/contact.h"
#include "providers/book_refresh_notifier.h"
#include "providers/hub_catalog_sync.h"
#include "providers/theme_provider.h"
#include "services/api/api_service.h"
#include "ui/audio/audio_section_controller.h"
#include "ui/catalogue/details/book_details_rules.h"
#include "ui/catalogue/details/book_details_values.h"
#include "ui/catalogue/details/metadata_refresh_model.h"
#include "ui/catalogue/view_prompts.h"
#include "ui/elements/sheets/snack_bar_host.h"
#include "utils/async/detached.h"
#include "utils/error_text.h"
#include "utils/locale/label_text.h"

#include <QUrl>
#include <QUrlQuery>

#include <algorithm>
#include <stdexcept>

namespace vellumora {

namespace {

using vellumora::error_text::errorText;

// The copies a return looks at: those lent out, else those held from someone else.
constexpr const char* kLentStatuses[] = {"loaned", "borrowed"};

} // namespace

// The plain methods here start a coroutine with runDetached() and return without waiting for its
// result. The page can be destroyed while a coroutine waits, so each one that uses members
// afterwards keeps a guarded pointer, `self`, and tests it before touching them.
void BookDetailsController::edit()
{
    runDetached(editBook());
}

QCoro::Task<void> BookDetailsController::editBook()
{
    QPointer self(this);
    if (!book_)
        co_return;
    const QVariant result = co_await deps_.navigation.push(
        QStringLiteral("/books/%1/edit").arg(book_->id().value_or(id_)),
        QVariant::fromValue(*book_));
    // Only a genuine boolean true counts as saved. The type test comes first because toBool()
    // would also accept other values, such as a non-zero number.
    if (!self || !(result.typeId() == QMetaType::Bool && result.toBool()))
        co_return;
    evictDisplayedCover();
    co_await fetchBookDetails();
    if (!self)
        co_return;
    // Announced once and after the reload, so a view reacting to changed() sees the raised cover
    // version together with what was fetched.
    changed_ = true;
    ++coverVersion_;
    refreshHeaderBlur();
    emit changed();
}

void BookDetailsController::manageCopies()
{
    runDetached(openCopies());
}

QCoro::Task<void> BookDetailsController::openCopies()
{
    QPointer self(this);
    if (!book_)
        co_return;
    const std::int64_t bookId = book_->id().value_or(id_);
    QVariantMap extra;
    extra.insert(QStringLiteral("bookId"), QVariant::fromValue(bookId));
    extra.insert(QStringLiteral("bookTitle"), book_->title());
    const QString location = QStringLiteral("/books/%1/copies").arg(bookId);
    // The result of the copies page is ignored: copies may have changed there however it was left,
    // so they are fetched again in any case.
    co_await deps_.navigation.push(location, extra);
    if (self)
        co_await fetchCopies();
}

void BookDetailsController::quickAddCopy()
{
    runDetached(addCopyQuickly());
}

QCoro::Task<void> BookDetailsController::addCopyQuickly()
{
    QPointer self(this);
    // The new copy has to name a stored book, so there is no fallback to id_ here as there is in
    // openCopies().
    if (!book_ || !book_->id())
        co_return;
    try {
        const auto copy = BookDetailsValues::availableCopy(*book_->id());
        co_await deps_.copies.createCopy(copy);
        if (self)
            co_await fetchCopies();
    } catch (const std::exception& e) {
        if (self)
            deps_.snackBars.error(
                LabelText::join(text(LabelText::kKey), text("error"), errorText(e)));
    }
}

void BookDetailsController::quickRemoveCopy()
{
    runDetached(removeCopyQuickly());
}

QCoro::Task<void> BookDetailsController::removeCopyQuickly()
{
    QPointer self(this);
    // This way of removing never takes the last copy: with one or none it stops here.
    if (copies_.size() < 2)
        co_return;
    // The rules may choose no copy, and a chosen one may lack an id; nothing is deleted in either
    // case.
    const auto copy = BookDetailsRules::copyToRemove(copies_);
    if (!copy || !copy->id())
        co_return;
    try {
        co_await deps_.copies.deleteCopy(*copy->id());
        if (self)
            co_await fetchCopies();
    } catch (const std::exception& e) {
        if (self)
            deps_.snackBars.error(
                LabelText::join(text(LabelText::kKey), text("error"), errorText(e)));
    }
}

void BookDetailsController::refreshMetadata()
{
    // One refresh runs at a time. The coroutine sets the flag before its first wait, so a second
    // press finds it set.
    if (!refreshingMetadata_)
        runDetached(refreshBookMetadata());
}

QCoro::Task<void> BookDetailsController::refreshBookMetadata()
{
    QPointer self(this);
    if (!book_ || !book_->isbn() || !book_->id())
        co_return;
    // Works on its own copy, because book_ can be replaced during the waits below while the ISBN
    // and id just tested must stay valid.
    const Book book = *book_;
    refreshingMetadata_ = true;
    emit changed();
    // What was found for the old details is forgotten: the next visit searches again.
    if (audio_)
        audio_->clearResults();
    try {
        const auto found =
            co_await deps_.lookupMetadata(*book.isbn(), deps_.settings.locale().languageCode);
        if (!self)
            co_return;
        // Only non-empty strings count as something found. An answer of {"title": "", "pages":
        // 320} has none and ends as "no changes".
        const bool anyValue =
            found && found->is_object() &&
            std::any_of(found->begin(), found->end(), [](const nlohmann::ordered_json& v) {
                return v.is_string() && !v.get<std::string>().empty();
            });
        if (!found) {
            deps_.snackBars.info(text("refresh_metadata_not_found"));
        } else if (!anyValue) {
            deps_.snackBars.info(text("refresh_metadata_no_changes"));
        } else {
            auto* model = new MetadataRefreshModel(
                book, *found, [this](const QString& key) { return text(key); }, this);
            const QVariantMap args =
                BookDetailsValues::single("model", QVariant::fromValue<QObject*>(model));
            const auto chosen = co_await prompts_->ask(QStringLiteral("metadataRefresh"), args);
            // The model is a child of the page and is destroyed along with it. It is therefore
            // released here only while the page lives; otherwise the pointer already dangles.
            if (self)
                model->deleteLater();
            if (!self)
                co_return;
            // A dismissed dialog becomes an empty map and runs on to the end of the method, where
            // the refreshing flag is reset.
            const QVariantMap fields = chosen ? chosen->toMap() : QVariantMap();
            if (!fields.isEmpty()) {
                nlohmann::ordered_json change = nlohmann::ordered_json::object();
                for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
                    // The JSON type follows the variant type: an invalid or null value becomes
                    // null, a whole number stays a number, and everything else is sent as text. So
                    // 320 is sent as 320, but true as "true".
                    const QVariant& v = it.value();
                    if (!v.isValid() || v.isNull())
                        change[it.key().toStdString()] = nullptr;
                    else if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int)
                        change[it.key().toStdString()] = v.toLongLong();
                    else
                        change[it.key().toStdString()] = v.toString().toStdString();
                }
                co_await deps_.books.updateBook(*book.id(), change);
                if (!self)
                    co_return;
                co_await fetchBookDetails();
                if (!self)
                    co_return;
                markChanged();
                deps_.snackBars.info(text("refresh_metadata_applied"));
            }
        }
    } catch (const std::exception& e) {
        if (self)
            deps_.snackBars.error(LabelText::join(text(LabelText::kKey),
                                                  text("refresh_metadata_error"), errorText(e)));
    }
    // Success, a dismissed dialog and a caught error all arrive here, and without the reset
    // refreshMetadata() would ignore further presses. The returns after the flag was set happen
    // only when the page is gone.
    if (self) {
        refreshingMetadata_ = false;
        emit changed();
    }
}

void BookDetailsController::confirmDelete()
{
    // deleteBook() does not test this rule itself, so any other caller has to do so first.
    if (!BookDetailsRules::copyFacts(copies_).deleteBlocked())
        runDetached(deleteBook());
}

QCoro::Task<void> BookDetailsController::deleteBook()
{
    QPointer self(this);
    if (!book_)
        co_return;
    const QVariantMap args = BookDetailsValues::confirmation(
        text("delete_book_title"), text("delete_book_confirm"), text("delete"), text("cancel"));
    const auto answer = co_await prompts_->ask(QStringLiteral("confirm"), args);
    if (!self || !answer || !(answer->typeId() == QMetaType::Bool && answer->toBool()))
        co_return;
    // The question may have been open for a while, so book_ is tested again, this time along with
    // the id that the deletion needs.
    if (!book_ || !book_->id())
        co_return;
    try {
        co_await deps_.books.deleteBook(*book_->id());
        if (!self)
            co_return;
        // These steps run only after the deletion went through. Closing comes last, because the
        // page may go away with it and nothing of it should be used afterwards; `true` is the
        // page's result.
        deps_.hub.markCatalogDirty();
        deps_.snackBars.info(text("book_deleted"));
        deps_.refresh.refresh();
        deps_.navigation.close(true);
    } catch (const std::exception& e) {
        if (self)
            deps_.snackBars.error(
                LabelText::join(text(LabelText::kKey), text("error_deleting_book"), errorText(e)));
    }
}

void BookDetailsController::returnBook()
{
    runDetached(returnLentBook());
}

QCoro::Task<void> BookDetailsController::returnLentBook()
{
    QPointer self(this);
    if (!book_)
        co_return;
    const Book book = *book_;
    try {
        // Fetched anew instead of taken from copies_, so the choice below rests on the statuses
        // stored now.
        const QList<Copy> copies = co_await deps_.copies.getBookCopies(book.id().value_or(id_));
        if (!self)
            co_return;
        // Thrown to the handler at the end of this method, so a missing copy is reported in the
        // same way as a failed call.
        if (copies.isEmpty())
            throw std::runtime_error("No copy found for this book");
        QList<Copy> lent;
        // The order of the statuses is a priority: borrowed copies are looked at only when none is
        // loaned. With one available, one borrowed and one loaned copy, `lent` holds the loaned
        // one alone.
        for (const char* status : kLentStatuses) {
            for (const Copy& c : copies) {
                if (c.status() == QLatin1String(status))
                    lent.append(c);
            }
            if (!lent.isEmpty())
                break;
        }
        if (lent.isEmpty())
            throw std::runtime_error("No lent copy found for this book");

        // A loan to a peer library is closed through its accepted request.
        bool peerReturned = false;
        if (book.isbn() && !book.isbn()->isEmpty()) {
            try {
                const ApiResponse requests = co_await deps_.api.getIncomingRequests();
                if (!self)
                    co_return;
                const auto& list = requests.data;
                // A null body counts as no requests. Any other body that is not an array is
                // handled like a failed call, by the inner handler, and the return goes on with
                // the local loans.
                if (!list.is_null() && !list.is_array())
                    throw std::runtime_error("requests are not a list");
                if (list.is_array()) {
                    for (const auto& r : list) {
                        // A missing key yields null, which differs from any string, so incomplete
                        // entries are skipped instead of throwing.
                        if (!r.is_object() ||
                            r.value("book_isbn", nlohmann::ordered_json()) !=
                                book.isbn()->toStdString() ||
                            r.value("status", nlohmann::ordered_json()) != "accepted")
                            continue;
                        const auto& id = r["id"];
                        // The id may be text or a number. dump() writes the number 42 as "42" but
                        // would put quotes around a text, so text is taken as it is.
                        const QString requestId =
                            id.is_string() ? QString::fromStdString(id.get<std::string>())
                                           : QString::fromStdString(id.dump());
                        co_await deps_.api.updateRequestStatus(requestId,
                                                               QStringLiteral("returned"));
                        // Set only after the update succeeded; the first matching request ends the
                        // search, so at most one is closed.
                        peerReturned = true;
                        break;
                    }
                }
            } catch (const std::exception&) {
                peerReturned = false; // no peer loan after all
            }
            // Neither the wait in updateRequestStatus() nor the handler above has tested whether
            // the page still exists.
            if (!self)
                co_return;
        }
        if (!peerReturned) {
            // The first lent copy decides. Its active loan is found by copy id, and the search
            // stops at the first match, so one press closes at most one loan.
            const std::optional<std::int64_t> copyId = lent.first().id();
            const QList<Loan> active = co_await deps_.loans.getLoans(QStringLiteral("active"));
            if (!self)
                co_return;
            for (const Loan& loan : active) {
                if (copyId && loan.copyId() == *copyId) {
                    co_await deps_.loans.returnLoan(loan.id());
                    break;
                }
            }
        }
        if (!self)
            co_return;
        deps_.snackBars.success(text("book_returned"));
        reloadDetails();
    } catch (const std::exception& e) {
        if (self)
            deps_.snackBars.error(
                LabelText::join(text(LabelText::kKey), text("error_returning_book"), errorText(e)));
    }
}

void BookDetailsController::borrow()
{
    runDetached(borrowFromContact());
}

QCoro::Task<void> BookDetailsController::borrowFromContact()
{
    QPointer self(this);
    if (!book_)
        co_return;
    const Book book = *book_;
    try {
        QList<Contact> contacts =
            co_await deps_.contacts.getContacts(std::nullopt, std::nullopt, book.isbn());
        if (!self)
            co_return;
        if (contacts.isEmpty()) {
            deps_.snackBars.info(text("no_contacts_to_borrow"));
            co_return;
        }
        std::stable_sort(contacts.begin(), contacts.end(), [](const Contact& a, const Contact& b) {
            // Contacts that have the book come first, and an unknown answer counts as not having
            // it. Within each group names ascend, and the stable sort keeps equal names in the
            // order received. A "Zoe" with the book stands before an "Adam" without it.
            const bool ha = a.hasBook().value_or(false), hb = b.hasBook().value_or(false);
            if (ha != hb)
                return ha;
            return a.displayName() < b.displayName(); // by character code
        });
        QVariantList entries;
        for (qsizetype i = 0; i < contacts.size(); ++i) {
            const bool has = contacts[i].hasBook().value_or(false);
            // The entry carries its position in the sorted list, and the view answers with that
            // number. `contacts` must therefore keep its order until the answer has been used.
            QVariantMap e = BookDetailsValues::entry(int(i), contacts[i].displayName());
            e.insert(QStringLiteral("subtitle"), has ? text("contact_has_book") : QString());
            entries.append(e);
        }
        const QVariantMap args =
            BookDetailsValues::sheet(text("select_lender"), "entries", entries);
        const auto chosen = co_await prompts_->ask(QStringLiteral("selectLender"), args);
        if (!self || !chosen)
            co_return;
        const int index = chosen->toInt();
        // An answer outside the list ends the flow here, before it is used as an index.
        if (index < 0 || index >= contacts.size())
            co_return;
        const Contact lender = contacts[index];
        // Borrowing is recorded as a new copy of this book carrying the lender's full name, while
        // the list of choices shows the display name.
        const auto copy =
            BookDetailsValues::borrowedCopy(book.id().value_or(id_), lender.fullName());
        co_await deps_.copies.createCopy(copy);
        if (!self)
            co_return;
        deps_.snackBars.info(text("book_borrowed_from") + ' ' + lender.fullName());
        reloadDetails();
    } catch (const std::exception& e) {
        // An incomplete setup is recognised only by this marker in the error text, so the marker
        // has to survive errorText(). Other failures get the general message without details.
        if (self)
            deps_.snackBars.error(errorText(e).contains(QLatin1String("BORROW_SETUP"))
                                      ? text("error_borrow_setup_incomplete")
                                      : text("error_borrowing_book"));
    }
}

void BookDetailsController::giveBack()
{
    runDetached(giveBackBorrowed());
}

QCoro::Task<void> BookDetailsController::giveBackBorrowed()
{
    QPointer self(this);
    if (!book_)
        co_return;
    std::optional<std::int64_t> copyId;
    for (const Copy& c : copies_) {
        if (c.status() == QLatin1String("borrowed")) {
            // The first borrowed copy ends the search even when it has no id; copyId then stays
            // empty and the method stops below.
            copyId = c.id();
            break;
        }
    }
    if (!copyId)
        co_return;
    const QVariantMap args = BookDetailsValues::confirmation(text("confirm_return_title"),
                                                             text("confirm_return_borrowed"),
                                                             text("confirm"), text("cancel"));
    const auto answer = co_await prompts_->ask(QStringLiteral("confirm"), args);
    if (!self || !answer || !(answer->typeId() == QMetaType::Bool && answer->toBool()))
        co_return;
    try {
        const ApiResponse response = co_await deps_.api.returnBorrowedBook(*copyId);
        if (!self)
            co_return;
        // This call can report a refusal in its response, without an exception. Throwing here
        // sends both kinds of failure to the same handler. Without a status message the text is
        // built from the code, for example "status 404", or "status 0" when there is no code
        // either.
        if (!response.isSuccess())
            throw std::runtime_error(
                response.statusMessage
                    .value_or(QStringLiteral("status %1").arg(response.statusCode.value_or(0)))
                    .toStdString());
        deps_.snackBars.success(text("book_returned_success"));
        deps_.refresh.refresh();
        // The page closes after giving a book back, whereas returnLentBook() stays open and
        // reloads its details.
        deps_.navigation.close(true);
    } catch (const std::exception& e) {
        if (self)
            deps_.snackBars.error(LabelText::join(text(LabelText::kKey),
                                                  text("error_giving_back_book"), errorText(e)));
    }
}

void BookDetailsController::openTag(const QString& subject)
{
    // Building the address through QUrlQuery escapes the subject: "space opera" becomes
    // "/books?tag=space%20opera".
    QUrl url(QStringLiteral("/books"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("tag"), subject);
    url.setQuery(query);
    deps_.navigation.replace(url.toString(QUrl::FullyEncoded));
}

void BookDetailsController::openCollection(const QString& collectionId)
{
    // The collection page is handed the whole collection along with its address, so an id that is
    // not among collections_ opens nothing. The variant holds its own copy, which the detached
    // navigation can use after this loop has ended.
    for (const Collection& c : collections_) {
        if (c.id() == collectionId) {
            runDetached(
                deps_.navigation.push("/collections/" + collectionId, QVariant::fromValue(c)));
            return;
        }
    }
}

} // namespace vellumora
