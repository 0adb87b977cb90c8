/*
 * Drives the page that records the sale of one copy: price, date, buyer and notes are gathered,
 * checked and sent in one request. The date and buyer pickers are coroutines that wait on
 * `prompts_` and write their answer back only if it is usable. recordSale() relies on validate()
 * having accepted the price text before it parses it again. `loadingBuyers_` and `submitting_`
 * keep a second contact request or sale from starting while one is waiting, and after a wait the
 * controller's existence is checked before its members are used.
 */
#include "ui/loans/borrow_sale/record_sale_controller.h"

#include "providers/theme_provider.h"
#include "services/api/api_service.h"
#include "services/app_exception.h"
#include "ui/catalogue/view_prompts.h"
#include "ui/elements/sheets/snack_bar_host.h"
#include "ui/loans/borrow_sale/person_list_model.h"
#include "utils/async/detached.h"
#include "utils/error_text.h"
#include "utils/locale/display_format.h"
#include "utils/locale/label_text.h"

#include <QPointer>
#include <QRegularExpression>

#include <charconv>
#include <cmath>

namespace vellumora {

namespace {

using vellumora::error_text::errorText;

QVariantMap dateRange(QDate first, QDate last, QDate initial)
{
    return {{QStringLiteral("first"), first.startOfDay()},
            {QStringLiteral("last"), last.startOfDay()},
            {QStringLiteral("initial"), initial.startOfDay()}};
}

// Keeps the order of `contacts`, because chooseBuyer() uses the chosen row's number as an index
// into that list.
QList<PersonListModel::Row> buyerRows(const QList<Contact>& contacts)
{
    QList<PersonListModel::Row> rows;
    rows.reserve(contacts.size());
    for (const Contact& c : contacts)
        rows.append({c.fullName(), QStringLiteral("person"), c.email().value_or(QString())});
    return rows;
}

} // namespace

RecordSaleController::RecordSaleController(Deps deps, Copy copy, std::optional<Book> book,
                                           QObject* parent)
    : QObject(parent), deps_(std::move(deps)), copy_(std::move(copy)), book_(std::move(book)),
      prompts_(new ViewPrompts(this)), buyers_(new PersonListModel(this)), saleDate_(deps_.today())
{
    // The copy's own price comes before the book's. Only an amount above 0 is filled in; otherwise
    // the field starts empty and the user has to enter a price.
    double initial = 0;
    if (copy_.price())
        initial = *copy_.price();
    else if (book_ && book_->price())
        initial = *book_->price();
    if (initial > 0)
        priceText_ = shortestDecimal(initial);
    // The page turns into its error while the commerce module is off.
    connect(&deps_.settings, &ThemeProvider::changed, this, &RecordSaleController::changed);
}

RecordSaleController::~RecordSaleController() = default;

// Writes the fewest digits that read back as the same double, with a point whatever the locale:
// 12.5 gives "12.5" and 12 gives "12.0".
QString RecordSaleController::shortestDecimal(double value)
{
    char buffer[64];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    QString text = QString::fromLatin1(buffer, int(end - buffer));
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QStringLiteral(".0");
    return text;
}

// Accepts a comma or a point as the decimal mark: "12,5" and "12.5" both give 12.5. The result is
// empty for text that is no price, which differs from a valid 0.
std::optional<double> RecordSaleController::parsePrice(const QString& text)
{
    QString pointed = text.trimmed();
    pointed.replace(QLatin1Char(','), QLatin1Char('.'));
    // Digits are required on at least one side of the mark, so "12." and ".5" pass. Signs,
    // exponents, inner spaces and a second mark do not: "1,234.50" becomes "1.234.50" and is
    // refused.
    static const QRegularExpression number(QStringLiteral(R"(^(\d+(\.\d*)?|\.\d+)$)"));
    if (!number.match(pointed).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double value = pointed.toDouble(&ok);
    // The pattern sets no limit on length, so a long enough run of digits can still overflow a
    // double.
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

QString RecordSaleController::text(const char* key) const
{
    return deps_.translate(QString::fromLatin1(key));
}

QString RecordSaleController::money(double value) const
{
    return DisplayFormat(deps_.settings.locale()).money(value, currency());
}

bool RecordSaleController::commerceEnabled() const
{
    return deps_.settings.commerceEnabled();
}

QString RecordSaleController::copyLabel() const
{
    return text("copy_label") + QStringLiteral(" #") +
           (copy_.id() ? QString::number(*copy_.id()) : QStringLiteral("?"));
}

void RecordSaleController::setPriceText(const QString& text)
{
    if (priceText_ == text)
        return;
    priceText_ = text;
    // The message was about the old text; validate() judges the new one on confirmation.
    priceError_.clear();
    emit changed();
}

QString RecordSaleController::priceHint() const
{
    // Shows whichever of the two prices are known, joined by " | ", so the user can compare them
    // with the amount in the field; with neither the hint is empty.
    QStringList pieces;
    if (copy_.price())
        pieces.append(
            LabelText::join(text(LabelText::kKey), text("copy_price"), money(*copy_.price())));
    if (book_ && book_->price())
        pieces.append(
            LabelText::join(text(LabelText::kKey), text("book_price"), money(*book_->price())));
    return pieces.join(QStringLiteral(" | "));
}

QString RecordSaleController::currency() const
{
    return deps_.settings.currency();
}

QString RecordSaleController::saleDateText() const
{
    return DisplayFormat(deps_.settings.locale()).date(saleDate_);
}

QString RecordSaleController::buyerText() const
{
    if (!buyer_)
        return text("select_buyer");
    return buyer_->firstName().value_or(QString()) + QLatin1Char(' ') + buyer_->name();
}

void RecordSaleController::setNotes(const QString& text)
{
    if (notes_ == text)
        return;
    notes_ = text;
    emit changed();
}

bool RecordSaleController::validate()
{
    // Blank text gets its own message, as parsePrice() refuses it just like malformed text. The
    // test below asks whether there is a value, so a price of 0 is accepted.
    if (priceText_.trimmed().isEmpty())
        priceError_ = text("enter_sale_price");
    else if (!parsePrice(priceText_))
        priceError_ = text("invalid_sale_price");
    else
        priceError_.clear();
    emit changed();
    return priceError_.isEmpty();
}

void RecordSaleController::pickDate()
{
    runDetached(pickSaleDate());
}

void RecordSaleController::pickBuyer()
{
    runDetached(chooseBuyer());
}

void RecordSaleController::confirm()
{
    runDetached(recordSale());
}

void RecordSaleController::back()
{
    deps_.close(QVariant());
}

QCoro::Task<void> RecordSaleController::pickSaleDate()
{
    QPointer self(this);
    // Read once, so that the picker's last day and the check of its answer agree even if midnight
    // passes while it is open.
    const QDate today = deps_.today();
    const auto picked = co_await prompts_->ask(
        QStringLiteral("datePicker"), dateRange(QDate(kFirstSaleYear, 1, 1), today, saleDate_));
    if (!self || !picked)
        co_return;
    const QDate day = picked->toDate();
    // The answer is checked against the same range the picker was given; an invalid, unchanged or
    // out-of-range day leaves the sale date alone.
    if (!day.isValid() || day == saleDate_ || day < QDate(kFirstSaleYear, 1, 1) || day > today)
        co_return;
    saleDate_ = day;
    emit changed();
}

// Loads the contacts anew at each call, then lets the user pick one; `buyer_` changes only at the
// very end, so a failure or a dismissed sheet keeps the previous choice.
QCoro::Task<void> RecordSaleController::chooseBuyer()
{
    QPointer self(this);
    if (loadingBuyers_)
        co_return;
    loadingBuyers_ = true;
    emit changed();
    try {
        ApiService::ContactList reply = co_await deps_.api.getContactList();
        if (!self)
            co_return;
        // Cleared before the sheet opens: the flag covers the request, not the time the user takes
        // to choose.
        loadingBuyers_ = false;
        emit changed();
        // A reply can arrive without an exception and still be a failure; a missing status code is
        // shown as 0.
        if (reply.statusCode != 200) {
            deps_.snackBars.error(LabelText::join(text(LabelText::kKey),
                                                  text("error_loading_contacts"),
                                                  QString::number(reply.statusCode.value_or(0))));
            co_return;
        }
        if (reply.contacts.isEmpty()) {
            deps_.snackBars.infoWithAction(text("no_contacts"), text("add"), deps_.addContact);
            co_return;
        }
        // Both are replaced together before the sheet opens, so that row 3 on screen is
        // `contacts_.at(3)`.
        contacts_ = std::move(reply.contacts);
        buyers_->setRows(buyerRows(contacts_));
        const auto chosen = co_await prompts_->ask(QStringLiteral("buyerSheet"));
        if (!self || !chosen)
            co_return;
        const int index = chosen->toInt();
        if (index < 0 || index >= contacts_.size())
            co_return;
        buyer_ = contacts_.at(index);
        emit changed();
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        loadingBuyers_ = false;
        emit changed();
        deps_.snackBars.error(LabelText::join(text(LabelText::kKey), text("error"), errorText(e)));
    }
}

QCoro::Task<void> RecordSaleController::recordSale()
{
    QPointer self(this);
    // The order matters: while a sale is being sent validate() is not run, so the page's error
    // text stays put. A copy without an id cannot be named in the request and ends here.
    if (submitting_ || !validate() || !copy_.id())
        co_return;
    submitting_ = true;
    emit changed();
    // validate() has just parsed the same text, so there is a value to take.
    const double price = *parsePrice(priceText_);
    // A sale needs no buyer: without one, or with a buyer that has no id, the request carries
    // none. Empty notes are left out in the same way.
    const std::optional<std::int64_t> buyerId = buyer_ ? buyer_->id() : std::nullopt;
    const std::optional<QString> notes = notes_.isEmpty() ? std::nullopt : std::optional(notes_);
    try {
        const ApiResponse reply =
            co_await deps_.api.recordSale(*copy_.id(), price, buyerId, notes, saleDate_);
        if (!self)
            co_return;
        // A refused sale is no sale, whichever way the answer came.
        if (!reply.isSuccess())
            throw AppException(reply.statusMessage.value_or(
                QStringLiteral("status %1").arg(reply.statusCode.value_or(0))));
        // Returns with `submitting_` still on, so the same copy cannot be sent again while the
        // page closes.
        deps_.snackBars.success(text("sale_recorded"));
        deps_.close(true);
        co_return;
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        // Reached by a thrown failure and by a refused reply alike; the page stays open with its
        // fields intact.
        deps_.snackBars.error(LabelText::join(text(LabelText::kKey), text("error"), errorText(e)));
    }
    // Only a failed attempt gets here, and turning the flag off allows another try.
    submitting_ = false;
    emit changed();
}

} // namespace vellumora
