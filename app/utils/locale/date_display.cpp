#include "utils/locale/date_display.h"

#include "utils/locale/date_format.h"

#include <QHash>
#include <QRegularExpression>

namespace vellumora {
namespace {

// The locale's long date pattern without its weekday.
QString longPatternWithoutWeekday(const QLocale& locale)
{
    static const QRegularExpression weekday(QStringLiteral("d{4}[,.]?\\s*"));
    QString pattern = locale.dateFormat(QLocale::LongFormat);
    pattern.remove(weekday);
    return pattern.trimmed();
}

// `pattern` without its day (d or dd, with the separator after it); quoted literals stay.
QString patternWithoutDay(const QString& pattern)
{
    QString out;
    const qsizetype n = pattern.size();
    for (qsizetype i = 0; i < n;) {
        if (pattern[i] == '\'') {
            qsizetype end = pattern.indexOf('\'', i + 1);
            if (end < 0)
                end = n - 1;
            out += pattern.mid(i, end - i + 1);
            i = end + 1;
            continue;
        }
        if (pattern[i] != 'd') {
            out += pattern[i++];
            continue;
        }
        qsizetype end = i;
        while (end < n && pattern[end] == 'd')
            ++end;
        if (end - i > 2) {
            out += pattern.mid(i, end - i);
        } else {
            while (end < n && (pattern[end] == '.' || pattern[end] == ','))
                ++end;
            while (end < n && pattern[end].isSpace())
                ++end;
        }
        i = end;
    }
    return out;
}

} // namespace

QString DateDisplay::mediumDate(QDate date, const QLocale& locale)
{
    // The long form without its weekday and with the month abbreviated.
    QString pattern = longPatternWithoutWeekday(locale);
    pattern.replace(QLatin1String("MMMM"), QLatin1String("MMM"));
    if (!pattern.contains(QLatin1String("MMM")) || !pattern.contains('y'))
        return QStringLiteral("%1/%2/%3").arg(date.day()).arg(date.month()).arg(date.year());
    return locale.toString(date, pattern);
}

QString DateDisplay::monthYear(QDate date, const QLocale& locale)
{
    // The long form without weekday and day; a literal left in front of the month ("'de'
    // MMMM 'de' yyyy") goes with the day it joined. Made once per locale and thread.
    thread_local QHash<QString, QString> patterns;
    auto known = patterns.find(locale.name());
    if (known == patterns.end()) {
        static const QRegularExpression leadingLiteral(QStringLiteral("^'[^']*'\\s*"));
        QString pattern = patternWithoutDay(longPatternWithoutWeekday(locale));
        pattern.remove(leadingLiteral);
        pattern = pattern.trimmed();
        while (pattern.endsWith(',') || pattern.startsWith(','))
            pattern = (pattern.endsWith(',') ? pattern.chopped(1) : pattern.mid(1)).trimmed();
        if (!pattern.contains(QLatin1String("MMMM")) || !pattern.contains('y'))
            pattern.clear();
        known = patterns.insert(locale.name(), pattern);
    }
    if (known->isEmpty())
        return locale.standaloneMonthName(date.month()) + ' ' + QString::number(date.year());
    return locale.toString(date, *known);
}

QString DateDisplay::mediumDateText(const QString& text, const QLocale& locale)
{
    const auto day = DateFormat::localDay(text);
    return day ? mediumDate(*day, locale) : text;
}

QString DateDisplay::monthYearText(const QString& month, const QLocale& locale)
{
    if (month.size() != 7)
        return month;
    const auto day = DateFormat::localDay(QString(month + QStringLiteral("-01")));
    return day ? monthYear(*day, locale) : month;
}

} // namespace vellumora
