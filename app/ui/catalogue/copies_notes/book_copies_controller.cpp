/*
 * Lists one book's copies and runs the sheet that adds or edits one. Opening the sheet copies a
 * row, or defaults, into draft fields; the setters change only that draft, and saving turns it
 * into a JSON request. Loading, saving and deleting are coroutines started detached, so each holds
 * a guarded pointer to the controller and checks it after waiting. A write that succeeds ends in a
 * fresh read of the list; one that fails shows a snack bar and leaves the list alone.
 */
#include "ui/catalogue/copies_notes/book_copies_controller.h"

#include "data/repositories/copy_repository.h"
#include "providers/theme_provider.h"
#include "services/translation_service.h"
#include "ui/catalogue/forms/edit_book_values.h"
#include "ui/elements/sheets/snack_bar_host.h"
#include "utils/async/detached.h"
#include "utils/error_text.h"
#include "utils/locale/display_format.h"
#include "utils/locale/label_text.h"

#include <nlohmann/json.hpp>

namespace vellumora {

namespace {

// The translation key of a copy status: "status_" and the value.
QString statusKey(const QString& status)
{
    return QStringLiteral("status_") + status;
}

using vellumora::error_text::errorText;

} // namespace

BookCopiesController::BookCopiesController(CopyRepository& copies, const ThemeProvider& settings,
                                           SnackBarHost& snackBars, std::int64_t bookId,
                                           QString bookTitle, QObject* parent)
    : QObject(parent), repository_(copies), settings_(settings), snackBars_(snackBars),
      bookId_(bookId), bookTitle_(std::move(bookTitle)), prompts_(new ViewPrompts(this))
{
}

void BookCopiesController::start()
{
    runDetached(fetchCopies());
}

QString BookCopiesController::text(const QString& key) const
{
    return TranslationService::translate(settings_.locale(), key);
}

QCoro::Task<void> BookCopiesController::fetchCopies()
{
    // The controller may be destroyed while the read is pending; none of its members may be
    // touched after the wait until this pointer is checked.
    QPointer self(this);
    try {
        QList<Copy> copies = co_await repository_.getBookCopies(bookId_);
        if (!self)
            co_return;
        copies_ = std::move(copies);
    } catch (const std::exception&) {
        // A failed read keeps the list shown; the user sees no error.
        if (!self)
            co_return;
    }
    // Reached after success and failure alike, so a failed first read also ends the loading state.
    // Nothing sets it back to true: later reloads run without a loading state.
    loading_ = false;
    emit changed();
}

bool BookCopiesController::commerceEnabled() const
{
    return settings_.commerceEnabled();
}

QString BookCopiesController::currency() const
{
    return settings_.currency();
}

QString BookCopiesController::priceLine(const Copy& copy) const
{
    if (!commerceEnabled() || !copy.price() || *copy.price() <= 0)
        return {};
    return DisplayFormat(settings_.locale()).money(*copy.price(), currency());
}

QVariantList BookCopiesController::rows() const
{
    QVariantList rows;
    int number = 0;
    for (const Copy& copy : copies_) {
        // Numbers start at 1 and follow the list position, not the id: after the second of three
        // copies is deleted, the former #3 is shown as #2.
        ++number;
        rows.append(QVariantMap{
            {QStringLiteral("id"), QVariant::fromValue(copy.id().value_or(0))},
            {QStringLiteral("number"), number},
            {QStringLiteral("title"),
             text(QStringLiteral("copy_label")) + QStringLiteral(" #") + QString::number(number)},
            {QStringLiteral("statusLabel"), text(statusKey(copy.status()))},
            {QStringLiteral("priceText"), priceLine(copy)},
            {QStringLiteral("notes"), copy.notes().value_or(QString())},
            {QStringLiteral("temporary"), copy.isTemporary()}});
    }
    return rows;
}

void BookCopiesController::openSheet(int row)
{
    edited_.reset();
    // A row outside the list, not just -1, opens the sheet for a new copy. The copy is held by
    // value, so a reload of the list while the sheet is open does not change what is being edited.
    if (row >= 0 && row < copies_.size())
        edited_ = copies_.at(row);
    sheetStatus_ = edited_ ? edited_->status() : QStringLiteral("available");
    sheetPrice_ =
        edited_ && edited_->price() ? EditBookValues::priceText(*edited_->price()) : QString();
    sheetDate_ = edited_ ? edited_->acquisitionDate().value_or(QString()) : QString();
    sheetNotes_ = edited_ ? edited_->notes().value_or(QString()) : QString();
    // No setter changes this flag; it is carried along so that a save sends the copy's own value
    // back.
    sheetTemporary_ = edited_ && edited_->isTemporary();
    priceInvalid_ = false;
    sheetOpen_ = true;
    emit sheetChanged();
}

QString BookCopiesController::sheetTitle() const
{
    return text(QString::fromLatin1(edited_ ? "edit_copy_title" : "add_copy_title"));
}

void BookCopiesController::setSheetStatus(const QString& status)
{
    sheetStatus_ = status;
    emit sheetChanged();
}

QVariantList BookCopiesController::sheetStatusOptions() const
{
    // Borrowed and loaned depend on settings, but a status the sheet already holds stays in the
    // list even when its setting is off, so that the current choice is still shown as selected.
    const struct
    {
        const char* value;
        bool shown;
    } entries[] = {
        {"available", true},
        {"borrowed", settings_.canBorrowBooks() || sheetStatus_ == QLatin1String("borrowed")},
        {"loaned", settings_.canLendBooks() || sheetStatus_ == QLatin1String("loaned")},
        {"lost", true},
        {"damaged", true},
    };
    QVariantList options;
    for (const auto& entry : entries) {
        if (!entry.shown)
            continue;
        const QString value = QString::fromLatin1(entry.value);
        options.append(QVariantMap{{QStringLiteral("value"), value},
                                   {QStringLiteral("label"), text(statusKey(value))},
                                   {QStringLiteral("selected"), value == sheetStatus_}});
    }
    return options;
}

void BookCopiesController::setSheetPrice(const QString& text)
{
    sheetPrice_ = text;
    priceInvalid_ = false;
    emit sheetChanged();
}

void BookCopiesController::setSheetDate(const QDate& date)
{
    // An invalid date leaves the earlier one in place. A valid one is stored as text, 5 March 2024
    // as 2024-03-05, which is the form the request sends.
    if (!date.isValid())
        return;
    sheetDate_ = date.toString(Qt::ISODate);
    emit sheetChanged();
}

void BookCopiesController::setSheetNotes(const QString& text)
{
    sheetNotes_ = text;
    emit sheetChanged();
}

void BookCopiesController::cancelSheet()
{
    sheetOpen_ = false;
    emit sheetChanged();
}

std::optional<nlohmann::ordered_json> BookCopiesController::sheetRequest() const
{
    using json = nlohmann::ordered_json;
    json price;
    // The sheet's price text is read when commerce is on or the copy is new. Otherwise the stored
    // price is sent, and an edited copy without one sends null.
    if (commerceEnabled() || !edited_) {
        try {
            price = EditBookValues::parsePrice(sheetPrice_);
        } catch (const std::exception&) {
            return std::nullopt;
        }
    } else if (edited_->price()) {
        // The price field is hidden: an edited copy keeps its price.
        price = *edited_->price();
    }
    auto textOrNull = [](const QString& s) { return s.isEmpty() ? json() : json(s.toStdString()); };
    return json{{"book_id", bookId_},
                {"acquisition_date", textOrNull(sheetDate_)},
                {"notes", textOrNull(sheetNotes_)},
                {"status", sheetStatus_.toStdString()},
                {"is_temporary", sheetTemporary_},
                {"price", price}};
}

void BookCopiesController::saveSheet()
{
    runDetached(saveSheetNow());
}

QCoro::Task<void> BookCopiesController::saveSheetNow()
{
    // Built while the sheet is still open: a price that cannot be read marks the field and ends
    // here, with the draft intact and nothing written.
    const std::optional<nlohmann::ordered_json> request = sheetRequest();
    if (!request) {
        priceInvalid_ = true;
        emit sheetChanged();
        co_return;
    }
    // Copied because the sheet closes now and could be opened on another copy while the write is
    // pending, which would replace the member.
    const std::optional<Copy> edited = edited_;
    sheetOpen_ = false;
    emit sheetChanged();
    QPointer self(this);
    QString failure;
    try {
        if (edited && edited->id())
            co_await repository_.updateCopy(*edited->id(), *request);
        else
            co_await repository_.createCopy(*request);
    } catch (const std::exception& e) {
        failure = errorText(e);
    }
    if (!self)
        co_return;
    if (!failure.isNull()) {
        snackBars_.error(LabelText::join(
            text(LabelText::kKey),
            text(QString::fromLatin1(edited ? "error_updating_copy" : "error")), failure));
        co_return;
    }
    co_await fetchCopies();
}

void BookCopiesController::deleteRow(int row)
{
    // The id is taken from the row now, since the prompt may stay open while a reload moves the
    // rows. A row outside the list or a copy without an id is ignored.
    if (row >= 0 && row < copies_.size() && copies_.at(row).id())
        runDetached(deleteCopy(*copies_.at(row).id()));
}

QCoro::Task<void> BookCopiesController::deleteCopy(std::int64_t copyId)
{
    QPointer self(this);
    const std::optional<QVariant> answer = co_await prompts_->ask(QStringLiteral("deleteCopy"));
    // No answer counts as a refusal, just like an answer of false.
    if (!self || !answer || !answer->toBool())
        co_return;
    QString failure;
    try {
        co_await repository_.deleteCopy(copyId);
    } catch (const std::exception& e) {
        failure = errorText(e);
    }
    if (!self)
        co_return;
    if (!failure.isNull()) {
        snackBars_.error(
            LabelText::join(text(LabelText::kKey), text(QStringLiteral("error")), failure));
        co_return;
    }
    co_await fetchCopies();
}

} // namespace vellumora
