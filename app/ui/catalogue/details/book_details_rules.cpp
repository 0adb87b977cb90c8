/*
 * Derives texts, price ranges, update fields and copy choices for a book's details from the book
 * and its copies. The functions do not call one another and keep nothing between calls. Statuses
 * are compared as exact lowercase strings, so one spelled differently matches no rule here.
 */
#include "ui/catalogue/details/book_details_rules.h"

#include "utils/locale/date_format.h"
#include "utils/locale/display_format.h"

#include <algorithm>
#include <set>

namespace vellumora::BookDetailsRules {

QString orDash(const std::optional<QString>& value)
{
    return value && !value->isEmpty() ? *value : QStringLiteral("-");
}

QString yearText(const std::optional<std::int64_t>& year)
{
    return year ? QString::number(*year) : QStringLiteral("-");
}

std::optional<QString> priceText(const QList<Copy>& copies, const std::optional<double>& bookPrice,
                                 const QString& currency, const AppLocale& locale)
{
    // The set sorts the prices and merges duplicates: copies at 12, 8 and 8 leave {8, 12}, so
    // begin() is the lowest and rbegin() the highest. A size of 1 means the priced copies all
    // agree.
    std::set<double> prices;
    for (const Copy& copy : copies) {
        if (copy.price() && *copy.price() > 0)
            prices.insert(*copy.price());
    }
    const DisplayFormat format(locale);
    if (prices.size() == 1)
        return format.money(*prices.begin(), currency);
    if (prices.size() > 1)
        return format.moneyRange(*prices.begin(), *prices.rbegin(), currency);
    // Reached only when no copy has a price above 0.
    if (bookPrice && *bookPrice > 0)
        return format.money(*bookPrice, currency);
    return std::nullopt;
}

QString fallbackStatusLabel(const std::optional<QString>& value,
                            const std::function<QString(const QString&)>& tr)
{
    // Only a missing status gives the dash; an empty one falls through to an empty label.
    if (!value)
        return QStringLiteral("-");
    static const std::pair<const char*, const char*> kKeys[] = {
        {"read", "reading_status_read"},
        {"reading", "reading_status_reading"},
        {"to_read", "reading_status_to_read"},
        {"wanting", "reading_status_wanting"},
        {"owned", "owned_status"},
        {"loaned", "availability_loaned"},
        {"borrowed", "borrowed_status"}};
    for (const auto& [status, key] : kKeys) {
        if (*value == QLatin1String(status))
            return tr(QString::fromLatin1(key));
    }
    // An unknown status is shown untranslated: "on_hold" becomes "ON HOLD".
    return value->toUpper().replace('_', ' ');
}

nlohmann::ordered_json statusChange(const Book& book, const QString& status,
                                    const std::optional<QDateTime>& date, bool withDate)
{
    nlohmann::ordered_json change = {{"title", book.title().toStdString()},
                                     {"reading_status", status.toStdString()}};
    if (!withDate)
        return change;
    // withDate alone decides whether a date goes along, and any status but "reading" then writes
    // the finish date. Callers must leave withDate off for statuses that have neither.
    const char* field =
        status == QLatin1String("reading") ? "started_reading_at" : "finished_reading_at";
    // No date writes an explicit null, while withDate off leaves the field out altogether.
    if (date)
        change[field] = DateFormat::format(date->toLocalTime()).toStdString();
    else
        change[field] = nullptr;
    return change;
}

CopyFacts copyFacts(const QList<Copy>& copies)
{
    CopyFacts facts;
    for (const Copy& copy : copies) {
        facts.hasAvailable |= copy.status() == QLatin1String("available");
        facts.hasLent |= copy.status() == QLatin1String("loaned");
        facts.hasBorrowed |= copy.status() == QLatin1String("borrowed");
    }
    return facts;
}

std::optional<Copy> copyToRemove(const QList<Copy>& copies)
{
    // Searched from the end: for available, available, loaned the second copy is taken. With none
    // available the last copy goes, whatever its status.
    for (auto it = copies.crbegin(); it != copies.crend(); ++it) {
        if (it->status() == QLatin1String("available"))
            return *it;
    }
    if (copies.isEmpty())
        return std::nullopt;
    return copies.last();
}

std::pair<QString, QString> loanDates(const QDateTime& now, int durationDays)
{
    // Converted first so that the day is the local one, even when the UTC date differs. The due
    // date counts calendar days: 20 January plus 21 is 10 February.
    const QDateTime local = now.toLocalTime();
    return {local.date().toString(Qt::ISODate),
            local.addDays(durationDays).date().toString(Qt::ISODate)};
}

} // namespace vellumora::BookDetailsRules
