#include "utils/text/isbn_validator.h"

namespace vellumora {

namespace {

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

int digit(QChar c)
{
    return c.unicode() - '0';
}

bool validIsbn10(const QString& isbn)
{
    int sum = 0;
    for (int i = 0; i < 9; ++i) {
        if (!isDigit(isbn[i]))
            return false;
        sum += digit(isbn[i]) * (10 - i);
    }
    const QChar last = isbn[9];
    if (last == QLatin1Char('X'))
        sum += 10;
    else if (isDigit(last))
        sum += digit(last);
    else
        return false;
    return sum % 11 == 0;
}

bool validIsbn13(const QString& isbn)
{
    if (!isbn.startsWith(QLatin1String("978")) && !isbn.startsWith(QLatin1String("979")))
        return false;
    int sum = 0;
    for (int i = 0; i < 13; ++i) {
        if (!isDigit(isbn[i]))
            return false;
        sum += digit(isbn[i]) * (i % 2 == 0 ? 1 : 3);
    }
    return sum % 10 == 0;
}

} // namespace

QString IsbnValidator::key(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text)
        if (isDigit(c) || c == QLatin1Char('X'))
            out.append(c);
    return out;
}

QString IsbnValidator::clean(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text)
        if (!c.isSpace() && c != QLatin1Char('-'))
            out.append(c);
    return out;
}

bool IsbnValidator::isValid(const QString& text)
{
    if (text.isEmpty())
        return false;
    const QString isbn = clean(text).toUpper();
    if (isbn.size() == 10)
        return validIsbn10(isbn);
    if (isbn.size() == 13)
        return validIsbn13(isbn);
    return false;
}

} // namespace vellumora
