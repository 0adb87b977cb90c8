/*
 * Converts between the texts of a book form and the values a catalogue stores, in both directions.
 * Empty input becomes an empty text or a JSON null, so "no value" is kept apart from a wrong
 * value. Dates and prices that do not read throw an AppException, while whole numbers that do not
 * read become null. The functions keep no state between calls, and the three date functions that
 * read text share one ISO parser.
 */
#include "ui/catalogue/forms/edit_book_values.h"

#include "services/app_exception.h"

#include <QDateTime>
#include <QRegularExpression>

namespace vellumora::EditBookValues {

QStringList splitAuthors(const QString& author)
{
    static const QRegularExpression separator(QStringLiteral(R"(,\s*)"));
    QStringList names = author.split(separator);
    names.removeAll(QString());
    return names;
}

QString dateText(const std::optional<QDateTime>& stored)
{
    if (!stored || !stored->isValid())
        return {};
    return stored->toString(Qt::ISODate).section(QLatin1Char('T'), 0, 0);
}

namespace {

QDate isoDate(const QString& text)
{
    return QDate::fromString(text.trimmed(), Qt::ISODate);
}

} // namespace

QString displayDate(const QString& text)
{
    if (text.isEmpty())
        return {};
    const QDate date = isoDate(text);
    if (!date.isValid())
        return text;
    return QStringLiteral("%1/%2/%3")
        .arg(date.day(), 2, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.year());
}

QDate earliestDate()
{
    return QDate(2000, 1, 1);
}

QDate pickerStart(const QString& text, const QDate& today)
{
    const QDate date = isoDate(text);
    return date.isValid() ? date : today;
}

nlohmann::ordered_json storedDate(const QString& text)
{
    if (text.isEmpty())
        return nullptr;
    const QDate date = isoDate(text);
    if (!date.isValid())
        throw AppException(QStringLiteral("Invalid date: ") + text);
    // "2024-03-05" is stored as "2024-03-05T00:00:00.000".
    return QDateTime(date, QTime(0, 0))
        .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"))
        .toStdString();
}

QString priceText(double price)
{
    QString text = QString::number(price, 'g', 17);
    // The shortest text that reads back as the same number.
    for (int digits = 1; digits <= 17; ++digits) {
        const QString shorter = QString::number(price, 'g', digits);
        if (shorter.toDouble() == price) {
            text = shorter;
            break;
        }
    }
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QStringLiteral(".0");
    return text;
}

QString jsonText(const nlohmann::ordered_json& map, const char* key)
{
    // find() also gives end() when the JSON value is not an object, so an array or a null answers
    // with the empty text.
    const auto it = map.find(key);
    if (it == map.end() || it->is_null())
        return {};
    if (it->is_string())
        return QString::fromStdString(it->get<std::string>());
    // Integers are tested before numbers in general, because is_number() holds for them too and
    // the double form keeps six digits: 1234567 would show as "1.23457e+06".
    if (it->is_number_integer())
        return QString::number(it->get<long long>());
    if (it->is_number())
        return QString::number(it->get<double>());
    return {};
}

nlohmann::ordered_json parsePrice(const QString& text)
{
    if (text.isEmpty())
        return nullptr;
    QString pointed = text;
    pointed.replace(QLatin1Char(','), QLatin1Char('.'));
    static const QRegularExpression number(
        QStringLiteral(R"(^\s*[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?\s*$)"));
    if (!number.match(pointed).hasMatch())
        throw AppException(QStringLiteral("Invalid price: ") + text);
    return pointed.trimmed().toDouble();
}

nlohmann::ordered_json wholeNumber(const QString& text)
{
    bool ok = false;
    // Text such as "12.5", or a number beyond 64 bits, clears ok and so gives null.
    const qlonglong value = text.trimmed().toLongLong(&ok);
    return ok ? nlohmann::ordered_json(value) : nlohmann::ordered_json();
}

} // namespace vellumora::EditBookValues
