/*
 * Turns raw fields of a log entry into the texts a card shows. Input that cannot be parsed falls
 * back to a plain form, the raw text or the numeric id, so callers have no error to handle.
 */
#include "ui/devices/operation_log/operation_log_format.h"
#include "utils/locale/display_format.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>

namespace vellumora::operation_log_format {

QString time(const QString& createdAt)
{
    const QDateTime parsed = QDateTime::fromString(createdAt, Qt::ISODateWithMs);
    if (!parsed.isValid())
        return createdAt;
    return DisplayFormat::numericDateTime(parsed);
}

QString entityLabel(std::int32_t entityId, const std::optional<QString>& payload)
{
    const QString numeric = QStringLiteral("#%1").arg(entityId);
    // A numeric id wins and the payload is not even parsed: 42 gives "#42". Id 0 with "_str_id"
    // "a1b2c3d4e5" gives "a1b2c3d4"; with a shorter one, or none, it stays "#0".
    if (entityId != 0 || !payload)
        return numeric;
    const QJsonDocument doc = QJsonDocument::fromJson(payload->toUtf8());
    if (!doc.isObject())
        return numeric;
    const QJsonValue id = doc.object().value(QStringLiteral("_str_id"));
    if (!id.isString() || id.toString().size() < 8)
        return numeric;
    return id.toString().left(8);
}

namespace {

int hexDigitValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    // No hex digit; payload() then gives back the raw text.
    return -1;
}

} // namespace

QString payload(const QString& raw)
{
    if (!raw.contains(QLatin1Char('%')))
        return raw;
    const QByteArray utf8 = raw.toUtf8();
    QByteArray bytes;
    bytes.reserve(utf8.size());
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        if (utf8[i] != '%') {
            bytes.append(utf8[i]);
            continue;
        }
        // Both digits must lie inside the text: "%4" has size 2, so at i = 0 the test 2 >= 2 stops
        // it, while "%41" passes.
        if (i + 2 >= utf8.size())
            return raw;
        const int high = hexDigitValue(QChar(utf8[i + 1]));
        const int low = hexDigitValue(QChar(utf8[i + 2]));
        if (high < 0 || low < 0)
            return raw;
        // "%41" gives 4 * 16 + 1 = 65, the letter A. Bytes are gathered first and decoded after
        // the loop, because one character may span several escapes, as "%C3%A9" does.
        bytes.append(char(high * 16 + low));
        i += 2;
    }
    // Stateless makes a sequence cut off at the end an error, not a remainder kept for a next
    // call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = decoder(bytes);
    return decoder.hasError() ? raw : decoded;
}

} // namespace vellumora::operation_log_format
