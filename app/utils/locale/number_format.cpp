#include "utils/locale/number_format.h"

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

QString NumberFormat::money(double value, const QString& currency, const AppLocale& locale)
{
    return decimal(value, 2, locale) + QLatin1Char(' ') + currency;
}

} // namespace vellumora
