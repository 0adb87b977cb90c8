#pragma once

#include "utils/locale/language_tags.h"

#include <QLocale>
#include <QString>

namespace vellumora {

// Numbers as the interface language writes them: "100,000" in English, "100 000" in French,
// "12,50" for a French price. Years and identifiers are not numbers of this kind.
class NumberFormat
{
public:
    // The toolkit's locale of an interface language ("pt-BR" gives Portuguese of Brazil).
    static QLocale localeOf(const AppLocale& locale);

    static QString count(qint64 value, const AppLocale& locale);
    // `text` with each "%d" and "{count}" replaced by `value` as count() writes it.
    static QString withCount(QString text, qint64 value, const AppLocale& locale);
    // With exactly `decimals` digits after the separator.
    static QString decimal(double value, int decimals, const AppLocale& locale);
    // A share of 100 with `decimals` digits after the separator, the sign where the language
    // puts it: "58%" in English, "58 %" in French and German, "%58" in Turkish.
    static QString percent(double value, const AppLocale& locale, int decimals = 0);
    // A size in bytes: whole bytes under 1024, else kilobytes under 1024 × 1024, else megabytes,
    // with one decimal, a no-break space and the language's unit ("1.5 KB", "1,5 Ko").
    static QString fileSize(qint64 bytes, const AppLocale& locale);
    // Whole megabytes with the language's unit ("500 MB", "500 Mo").
    static QString megabytes(qint64 megabytes, const AppLocale& locale);
    // A playback rate: at least one decimal, at most two, and "x" ("1.0x", "1,25x").
    static QString rate(double value, const AppLocale& locale);
    // The icon font's sign of a currency (ISO 4217 code) beside its amounts: "euro" for EUR,
    // "attach_money" for the dollars and pesos written "$", "currency_pound" for GBP…; a banknote
    // ("payments") for a currency without a sign of its own there.
    static QString moneyIcon(const QString& currency);
};

} // namespace vellumora
