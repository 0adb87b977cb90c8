#pragma once

#include "utils/locale/language_tags.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTime>

namespace vellumora {

// The one place where screens turn dates, times and amounts into text: one formatter per
// interface language, so that every screen writes a day, an hour or a price the same way. A few
// screens were laid out around a form that is the same in every language (a log's stamp, a
// pairing date); those forms live here too, named by what they are.
class DisplayFormat
{
public:
    explicit DisplayFormat(const AppLocale& language);
    // The formatter of the toolkit locale of an interface language.
    explicit DisplayFormat(const QLocale& locale);
    // For the dates and months that are written in US English whatever the language (the
    // leaderboard's days, the reading chart's months).
    static DisplayFormat usEnglish();

    // The abbreviated day, month and year without weekday ("Mar 5, 2024", "5 mars 2024",
    // "5. März 2024").
    QString date(QDate day) const;
    // The full month and the year ("March 2024", "mars 2024").
    QString monthYear(QDate day) const;
    // The abbreviated month alone ("Mar", "mars").
    QString shortMonth(QDate day) const;
    // Hour and minute ("8:45 PM", "20:45").
    QString time(QTime time) const;
    // A moment in local time: date() and time() joined as the language joins them
    // ("Mar 5, 2024, 8:45 PM", "5 mars 2024 20:45").
    QString dateTime(const QDateTime& moment) const;

    // A date or date-time text as date() writes its day; the text itself when it is no date.
    QString dateText(const QString& text) const;
    // A month written YYYY-MM as monthYear() writes it; the text itself when it is no month.
    QString monthYearText(const QString& month) const;
    // A date-time text as dateTime() writes it; the text itself when it is no date.
    QString dateTimeText(const QString& text) const;

    // An amount with two decimals in the language's separators ("12.50", "12,50").
    QString amount(double value) const;
    // A price: the amount, a blank and the currency code ("12.50 EUR", "12,50 EUR").
    QString money(double value, const QString& currency) const;
    // The lowest and highest price joined by " - ", then the code ("8.00 - 12.00 EUR").
    QString moneyRange(double lowest, double highest, const QString& currency) const;

    // Forms that are the same in every language.
    // Two-digit day and month, the year in full: 05/03/2024.
    static QString numericDate(QDate day);
    // Day, month and year without leading zeros: 5/3/2024.
    static QString plainNumericDate(QDate day);
    // Day and month without leading zeros: 5/3.
    static QString dayMonth(QDate day);
    // numericDate and the time with seconds, in the zone the value carries: 05/03/2024 09:05:07.
    static QString numericDateTime(const QDateTime& moment);
    // Two-digit hour and minute: 09:05.
    static QString clockTime(QTime time);
    // Year-month-day and hour:minute, the year unpadded: 2024-03-05 09:05.
    static QString isoMinute(const QDateTime& moment);

    const QLocale& locale() const { return locale_; }

private:
    QLocale locale_;
    QString language_;
};

} // namespace vellumora
