/*
 * Builds the JSON records and the argument maps of the book details flows, one plain function for
 * each shape. The JSON builders convert text to std::string and use snake_case fields; the map
 * builders keep Qt values. The keys are plain strings shared with whoever reads the result, so
 * renaming one here breaks the reader without a compile error.
 */
#include "ui/catalogue/details/book_details_values.h"

namespace vellumora::BookDetailsValues {

// The ordered object keeps insertion order, so the title comes first. Passing "title" as the field
// would replace that title with the value.
nlohmann::ordered_json titled(const QString& title, const char* field, nlohmann::ordered_json value)
{
    nlohmann::ordered_json change = nlohmann::ordered_json::object();
    change["title"] = title.toStdString();
    change[field] = std::move(value);
    return change;
}

nlohmann::ordered_json coverChange(const std::optional<QString>& address)
{
    nlohmann::ordered_json change = nlohmann::ordered_json::object();
    // A missing address becomes a JSON null under the key, so the field is still present in the
    // change.
    change["cover_url"] =
        address ? nlohmann::ordered_json(address->toStdString()) : nlohmann::ordered_json();
    return change;
}

nlohmann::ordered_json availableCopy(std::int64_t bookId)
{
    nlohmann::ordered_json copy = nlohmann::ordered_json::object();
    copy["book_id"] = bookId;
    // This is the status that copyToRemove() looks for first and that sets hasAvailable in
    // copyFacts().
    copy["status"] = "available";
    copy["is_temporary"] = false;
    return copy;
}

nlohmann::ordered_json borrowedCopy(std::int64_t bookId, const QString& lender)
{
    nlohmann::ordered_json copy = nlohmann::ordered_json::object();
    copy["book_id"] = bookId;
    // copyFacts() counts this status as borrowed, which makes deleteBlocked() true for the book.
    // The lender is recorded by display name, with no contact id.
    copy["status"] = "borrowed";
    copy["is_temporary"] = false;
    copy["lender_display_name"] = lender.toStdString();
    copy["borrow_source"] = "contact";
    return copy;
}

QVariantMap sale(const Copy& copy, const Book& book)
{
    // Both objects are wrapped as their own types, so the receiver must unwrap them as Copy and
    // Book.
    return {{QStringLiteral("copy"), QVariant::fromValue(copy)},
            {QStringLiteral("book"), QVariant::fromValue(book)}};
}

QVariantMap sheet(const QString& title, const char* listKey, const QVariantList& list)
{
    QVariantMap args;
    args.insert(QStringLiteral("title"), title);
    // The list key must differ from "title", since a second insert under the same key replaces the
    // first.
    args.insert(QString::fromLatin1(listKey), list);
    return args;
}

QVariantMap entry(const QVariant& value, const QString& label)
{
    QVariantMap map;
    map.insert(QStringLiteral("value"), value);
    map.insert(QStringLiteral("label"), label);
    return map;
}

QVariantMap dateRange(QDate first, QDate last, QDate initial)
{
    // The dates are passed on as given, without a check of their order or validity. The caller has
    // to keep the initial date between first and last.
    QVariantMap args;
    args.insert(QStringLiteral("first"), first);
    args.insert(QStringLiteral("last"), last);
    args.insert(QStringLiteral("initial"), initial);
    return args;
}

QVariantMap confirmation(const QString& title, const QString& message, const QString& confirm,
                         const QString& cancel)
{
    QVariantMap args;
    args.insert(QStringLiteral("title"), title);
    args.insert(QStringLiteral("message"), message);
    args.insert(QStringLiteral("confirmText"), confirm);
    args.insert(QStringLiteral("cancelText"), cancel);
    return args;
}

// Both dates are plain strings, so swapping them would compile. Their order matches the pair that
// BookDetailsRules::loanDates() returns: loan date, then due date.
nlohmann::ordered_json newLoan(std::int64_t copyId, std::int64_t contactId, const QString& loanDate,
                               const QString& dueDate)
{
    nlohmann::ordered_json loan = nlohmann::ordered_json::object();
    loan["copy_id"] = copyId;
    loan["contact_id"] = contactId;
    loan["loan_date"] = loanDate.toStdString();
    loan["due_date"] = dueDate.toStdString();
    return loan;
}

QVariantMap single(const char* key, const QVariant& value)
{
    QVariantMap args;
    args.insert(QString::fromLatin1(key), value);
    return args;
}

} // namespace vellumora::BookDetailsValues
