#include "utils/locale/number_format.h"

#include <cmath>

namespace vellumora {

QLocale NumberFormat::localeOf(const AppLocale& locale)
{
    return QLocale(localeToTag(locale).replace(QLatin1Char('-'), QLatin1Char('_')));
}

QString NumberFormat::count(qint64 value, const AppLocale& locale)
{
    return localeOf(locale).toString(value);
}

QString NumberFormat::decimal(double value, int decimals, const AppLocale& locale)
{
    return localeOf(locale).toString(value, 'f', decimals);
}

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

QString NumberFormat::fileSize(qint64 bytes, const AppLocale& locale)
{
    // French counts octets; Bulgarian writes the units in Cyrillic.
    const QString& language = locale.languageCode;
    const bool french = language == QLatin1String("fr");
    const bool bulgarian = language == QLatin1String("bg");
    const QString byte = french      ? QStringLiteral("o")
                         : bulgarian ? QStringLiteral("Б")
                                     : QStringLiteral("B");
    const QString kilo = french      ? QStringLiteral("Ko")
                         : bulgarian ? QStringLiteral("КБ")
                                     : QStringLiteral("KB");
    const QString mega = french      ? QStringLiteral("Mo")
                         : bulgarian ? QStringLiteral("МБ")
                                     : QStringLiteral("MB");
    const QChar space(0x00A0);
    if (bytes < 1024)
        return count(bytes, locale) + space + byte;
    if (bytes < 1024 * 1024)
        return decimal(double(bytes) / 1024.0, 1, locale) + space + kilo;
    return decimal(double(bytes) / (1024.0 * 1024.0), 1, locale) + space + mega;
}

QString NumberFormat::rate(double value, const AppLocale& locale)
{
    const double hundredths = std::round(value * 100.0);
    const int decimals = std::fmod(hundredths, 10.0) != 0.0 ? 2 : 1;
    return decimal(value, decimals, locale) + QLatin1Char('x');
}

QString NumberFormat::money(double value, const QString& currency, const AppLocale& locale)
{
    return decimal(value, 2, locale) + QLatin1Char(' ') + currency;
}

} // namespace vellumora
