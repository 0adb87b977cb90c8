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

} // namespace vellumora
