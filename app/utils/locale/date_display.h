#pragma once

#include <QDate>
#include <QLocale>
#include <QString>

namespace vellumora {

// Dates as the interface shows them, in the interface locale.
class DateDisplay
{
public:
    // The locale's abbreviated month-day-year form without weekday (5 Mar 2024, Mar 5, 2024…).
    static QString mediumDate(QDate date, const QLocale& locale);
    // The locale's full month name with the year, without day or weekday (March 2024,
    // marzo de 2024…).
    static QString monthYear(QDate date, const QLocale& locale);

    // A date or date-time text as mediumDate shows its day; the text itself when it is no date.
    static QString mediumDateText(const QString& text, const QLocale& locale);
    // A month written YYYY-MM as monthYear shows it; the text itself when it is no month.
    static QString monthYearText(const QString& month, const QLocale& locale);
};

} // namespace vellumora
