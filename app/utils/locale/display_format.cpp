/*
 * Turns dates, times and amounts into text through the QLocale that the object holds, which no
 * method changes. Calendar days go to DateDisplay, the text variants fall back to their input when
 * it cannot be read, and the price methods build on amount(). The static forms use no object and
 * so ignore the interface language.
 */
#include "utils/locale/display_format.h"

#include "utils/locale/date_display.h"
#include "utils/locale/date_format.h"
#include "utils/locale/number_format.h"

namespace vellumora {

DisplayFormat::DisplayFormat(const AppLocale& language)
    : DisplayFormat(NumberFormat::localeOf(language))
{
}

// The bare language code is worked out once for dateTime(); it has no region, so Portuguese of
// Brazil and of Portugal both give "pt".
DisplayFormat::DisplayFormat(const QLocale& locale)
    : locale_(locale), language_(QLocale::languageToCode(locale.language()))
{
}

DisplayFormat DisplayFormat::usEnglish()
{
    return DisplayFormat(QLocale(QLocale::English, QLocale::UnitedStates));
}

QString DisplayFormat::date(QDate day) const
{
    return DateDisplay::mediumDate(day, locale_);
}

QString DisplayFormat::monthYear(QDate day) const
{
    return DateDisplay::monthYear(day, locale_);
}

QString DisplayFormat::shortMonth(QDate day) const
{
    return locale_.toString(day, QStringLiteral("MMM"));
}

QString DisplayFormat::time(QTime time) const
{
    return locale_.toString(time, QLocale::ShortFormat);
}

QString DisplayFormat::dateTime(const QDateTime& moment) const
{
    // Converted before the split, so day and hour belong to the same zone: 23:30 UTC on 5 March
    // becomes 00:30 on 6 March one hour ahead.
    const QDateTime local = moment.toLocalTime();
    // French, Portuguese and Turkish set the time after a blank, the others after a comma.
    const bool blank = language_ == QLatin1String("fr") || language_ == QLatin1String("pt") ||
                       language_ == QLatin1String("tr");
    return date(local.date()) + (blank ? QStringLiteral(" ") : QStringLiteral(", ")) +
           time(local.time());
}

QString DisplayFormat::dateText(const QString& text) const
{
    return DateDisplay::mediumDateText(text, locale_);
}

QString DisplayFormat::monthYearText(const QString& month) const
{
    return DateDisplay::monthYearText(month, locale_);
}

QString DisplayFormat::dateTimeText(const QString& text) const
{
    const auto moment = DateFormat::parseLenient(QStringView(text));
    return moment ? dateTime(*moment) : text;
}

QString DisplayFormat::amount(double value) const
{
    return locale_.toString(value, 'f', 2);
}

QString DisplayFormat::money(double value, const QString& currency) const
{
    // The code follows the amount in every language; QLocale's own currency layout is not used.
    return amount(value) + QLatin1Char(' ') + currency;
}

QString DisplayFormat::moneyRange(double lowest, double highest, const QString& currency) const
{
    return amount(lowest) + QStringLiteral(" - ") + amount(highest) + QLatin1Char(' ') + currency;
}

QString DisplayFormat::numericDate(QDate day)
{
    return day.toString(QStringLiteral("dd/MM/yyyy"));
}

QString DisplayFormat::plainNumericDate(QDate day)
{
    return QStringLiteral("%1/%2/%3").arg(day.day()).arg(day.month()).arg(day.year());
}

QString DisplayFormat::dayMonth(QDate day)
{
    return QStringLiteral("%1/%2").arg(day.day()).arg(day.month());
}

QString DisplayFormat::numericDateTime(const QDateTime& moment)
{
    return moment.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}

QString DisplayFormat::clockTime(QTime time)
{
    return time.toString(QStringLiteral("HH:mm"));
}

QString DisplayFormat::isoMinute(const QDateTime& moment)
{
    // The year is written apart because "yyyy" would pad it to four digits: year 800 stays "800".
    return QString::number(moment.date().year()) + moment.toString(QStringLiteral("-MM-dd HH:mm"));
}

} // namespace vellumora
