/*
 * Writes numbers, percentages, sizes and rates with the separators of an interface language. The
 * number methods get a QLocale for each call through localeOf, and count and decimal produce the
 * digits for the others. Signs, units and their spacing come from tables and language checks here,
 * not from QLocale. Those checks compare languageCode with lower-case codes and ignore the region.
 */
#include "utils/locale/number_format.h"

#include <QHash>
#include <QSet>

#include <cmath>

namespace vellumora {

QLocale NumberFormat::localeOf(const AppLocale& locale)
{
    // QLocale gets the underscore form, "pt_BR"; localeToTag has already replaced deprecated
    // codes.
    return QLocale(localeToTag(locale).replace(QLatin1Char('-'), QLatin1Char('_')));
}

QString NumberFormat::count(qint64 value, const AppLocale& locale)
{
    return localeOf(locale).toString(value);
}

// Both placeholders get the same grouped number, wherever they occur: 1234 in "{count} pages"
// gives "1,234 pages" in US English.
QString NumberFormat::withCount(QString text, qint64 value, const AppLocale& locale)
{
    const QString number = count(value, locale);
    return text.replace(QLatin1String("%d"), number).replace(QLatin1String("{count}"), number);
}

QString NumberFormat::decimal(double value, int decimals, const AppLocale& locale)
{
    return localeOf(locale).toString(value, 'f', decimals);
}

// The value is already in percent and is not scaled: 42.5 with one decimal gives "42,5" before the
// sign in German.
QString NumberFormat::percent(double value, const AppLocale& locale, int decimals)
{
    const QString number = decimal(value, decimals, locale);
    const QString& language = locale.languageCode;
    if (language == QLatin1String("tr"))
        return QLatin1Char('%') + number;
    // French sets a narrow no-break space before the sign, German and Spanish a no-break space.
    if (language == QLatin1String("fr"))
        return number + QChar(0x202F) + QLatin1Char('%');
    if (language == QLatin1String("de") || language == QLatin1String("es"))
        return number + QChar(0x00A0) + QLatin1Char('%');
    return number + QLatin1Char('%');
}

namespace {

// The order matters: the values index the columns of the unit table in withUnit.
enum class SizeUnit { Byte, Kilo, Mega };

// French counts octets; Bulgarian writes the units in Cyrillic. A no-break space keeps the unit
// on the number's line.
QString withUnit(const QString& number, SizeUnit unit, const AppLocale& locale)
{
    static const QString units[][3] = {
        {QStringLiteral("B"), QStringLiteral("KB"), QStringLiteral("MB")},
        {QStringLiteral("o"), QStringLiteral("Ko"), QStringLiteral("Mo")},
        {QStringLiteral("Б"), QStringLiteral("КБ"), QStringLiteral("МБ")},
    };
    const QString& language = locale.languageCode;
    const int table = language == QLatin1String("fr") ? 1 : language == QLatin1String("bg") ? 2 : 0;
    return number + QChar(0x00A0) + units[table][int(unit)];
}

} // namespace

// Steps are powers of 1024: 1536 bytes give 1.5 in kilo units. Mega is the largest unit, so 5 *
// 1024 * 1024 * 1024 bytes show as 5120.0 of them, in the locale's grouping.
QString NumberFormat::fileSize(qint64 bytes, const AppLocale& locale)
{
    if (bytes < 1024)
        return withUnit(count(bytes, locale), SizeUnit::Byte, locale);
    if (bytes < 1024 * 1024)
        return withUnit(decimal(double(bytes) / 1024.0, 1, locale), SizeUnit::Kilo, locale);
    return withUnit(decimal(double(bytes) / (1024.0 * 1024.0), 1, locale), SizeUnit::Mega, locale);
}

QString NumberFormat::megabytes(qint64 megabytes, const AppLocale& locale)
{
    return withUnit(count(megabytes, locale), SizeUnit::Mega, locale);
}

QString NumberFormat::rate(double value, const AppLocale& locale)
{
    // Rounding first removes binary noise: 1.1 * 100 is slightly above 110 in a double, and its
    // remainder would not be 0. So 1.5 gives 150 and one decimal, 1.25 gives 125 and two.
    const double hundredths = std::round(value * 100.0);
    const int decimals = std::fmod(hundredths, 10.0) != 0.0 ? 2 : 1;
    return decimal(value, decimals, locale) + QLatin1Char('x');
}

QString NumberFormat::moneyIcon(const QString& currency)
{
    static const QHash<QString, QString> signs{
        {QStringLiteral("EUR"), QStringLiteral("euro")},
        {QStringLiteral("GBP"), QStringLiteral("currency_pound")},
        {QStringLiteral("JPY"), QStringLiteral("currency_yen")},
        {QStringLiteral("CNY"), QStringLiteral("currency_yuan")},
        {QStringLiteral("CHF"), QStringLiteral("currency_franc")},
        {QStringLiteral("INR"), QStringLiteral("currency_rupee")},
        {QStringLiteral("TRY"), QStringLiteral("currency_lira")},
        {QStringLiteral("RUB"), QStringLiteral("currency_ruble")},
    };
    // Surrounding blanks and case are ignored, so " eur " finds "EUR". A code in neither list gets
    // the general "payments" icon.
    const QString code = currency.trimmed().toUpper();
    if (const auto it = signs.find(code); it != signs.end())
        return *it;
    // The currencies whose sign is "$" where they are spent.
    static const QSet<QString> dollars{
        QStringLiteral("USD"), QStringLiteral("CAD"), QStringLiteral("AUD"), QStringLiteral("NZD"),
        QStringLiteral("SGD"), QStringLiteral("HKD"), QStringLiteral("MXN"), QStringLiteral("ARS"),
        QStringLiteral("CLP"), QStringLiteral("COP"), QStringLiteral("UYU"), QStringLiteral("TWD")};
    return dollars.contains(code) ? QStringLiteral("attach_money") : QStringLiteral("payments");
}

} // namespace vellumora
