#pragma once

#include "models/books/book.h"
#include "models/books/copy.h"
#include "utils/locale/language_tags.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>

namespace vellumora {

// The values a book's details page derives from the book and its copies.
namespace BookDetailsRules {

// "-" for a missing or empty value.
QString orDash(const std::optional<QString>& value);
QString yearText(const std::optional<std::int64_t>& year);

// The distinct prices of the copies priced above 0 ("8.00 - 12.00 EUR", or one price), else the
// book's own price above 0, else none; written as `locale` writes decimals ("8,00" in French).
std::optional<QString> priceText(const QList<Copy>& copies, const std::optional<double>& bookPrice,
                                 const QString& currency, const AppLocale& locale);

// The label of a status outside the current list of choices.
QString fallbackStatusLabel(const std::optional<QString>& value,
                            const std::function<QString(const QString&)>& tr);

// The fields that store a change to `status`; a change to "reading" or "read" carries its date
// (local time, or null), any other status none.
nlohmann::ordered_json statusChange(const Book& book, const QString& status,
                                    const std::optional<QDateTime>& date, bool withDate);

// What the copies allow on the details page.
struct CopyFacts
{
    bool hasAvailable = false;
    bool hasLent = false;
    bool hasBorrowed = false;
    bool deleteBlocked() const { return hasLent || hasBorrowed; }
};
CopyFacts copyFacts(const QList<Copy>& copies);

// The copy a quick removal takes: the last available one, else the last one.
std::optional<Copy> copyToRemove(const QList<Copy>& copies);

// A loan made at `now`: its date and its due date three weeks later, as year-month-day texts.
std::pair<QString, QString> loanDates(const QDateTime& now, int durationDays = 21);

} // namespace BookDetailsRules

} // namespace vellumora
