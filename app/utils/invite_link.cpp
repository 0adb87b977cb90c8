/*
 * Recognises invite links and turns their "d" parameter into a map with long key names.
 * parseInviteUri() filters with isInviteLink(), then hands the value to decodePayload(), which
 * ends in normalizeInvitePayload(). Each decoding step throws with its own message, and
 * parseInviteUri() turns that into a log line and an empty result.
 */
#include "utils/invite_link.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QUrlQuery>

#include <stdexcept>

namespace vellumora {

namespace {

constexpr std::pair<const char*, const char*> kShortKeys[] = {
    {"v", "version"},        {"n", "name"},         {"u", "url"},
    {"lu", "library_uuid"},  {"ek", "ed25519_public_key"}, {"xk", "x25519_public_key"},
    {"ru", "relay_url"},     {"mi", "mailbox_id"},  {"wt", "relay_write_token"},
};

bool isVersion4(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return false;
    bool ok = false;
    const double number = value.toDouble(&ok);
    // Only a number counts: the text "4" is another version.
    return ok && number == 4.0 && value.typeId() != QMetaType::QString;
}

} // namespace

QVariantMap InviteLink::normalizeInvitePayload(const QVariantMap& payload)
{
    // "v" wins when both keys are there: {"v": 3, "version": 4} is returned unchanged.
    const QVariant version = payload.contains("v") ? payload.value("v") : payload.value("version");
    if (!isVersion4(version))
        return payload;
    QVariantMap result;
    for (auto it = payload.cbegin(); it != payload.cend(); ++it) {
        QString key = it.key();
        for (const auto& [shortKey, longKey] : kShortKeys) {
            if (key == QLatin1String(shortKey)) {
                key = QLatin1String(longKey);
                break;
            }
        }
        // The map runs in key order and a later insert replaces an earlier one, so where a short
        // and a long form both occur, the one sorted last stays: "name" over "n", but "ek" over
        // "ed25519_public_key".
        result.insert(key, it.value());
    }
    return result;
}

QVariantMap InviteLink::decodePayload(const QString& d)
{
    QByteArray text = d.trimmed().toLatin1();
    // Both base64 alphabets are folded into the URL-safe one and any padding is removed, so that
    // the length check below counts data characters only.
    text.replace('+', '-').replace('/', '_');
    while (text.endsWith('='))
        text.chop(1);
    // One character left over holds 6 bits, too few for a byte. Two or three left over are valid
    // and get "==" or "=".
    if (text.size() % 4 == 1)
        throw std::runtime_error("FormatException: Invalid base64url length");
    while (text.size() % 4 != 0)
        text.append('=');
    const auto decoded = QByteArray::fromBase64Encoding(
        text, QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        throw std::runtime_error("FormatException: Invalid base64url data");
    const QString json = QString::fromUtf8(*decoded);
    // fromUtf8() replaces malformed bytes instead of failing, so damage shows only when the text
    // is encoded again and compared.
    if (json.toUtf8() != *decoded)
        throw std::runtime_error("FormatException: Invalid UTF-8 data");
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        throw std::runtime_error("FormatException: " + error.errorString().toStdString());
    if (!document.isObject())
        throw std::runtime_error("FormatException: the payload is not a JSON object");
    return normalizeInvitePayload(document.object().toVariantMap());
}

bool InviteLink::isInviteLink(const QUrl& link)
{
    if (link.scheme() == QLatin1String("vellumora") && link.host() == QLatin1String("invite"))
        return true;
    // Here "d" is required, as "/invite" alone could be any site's page. The application's own
    // scheme passes without it, which is why parseInviteUri() checks for "d" again.
    return link.path() == QLatin1String("/invite") &&
           QUrlQuery(link).hasQueryItem(QStringLiteral("d"));
}

std::optional<QVariantMap> InviteLink::parseInviteUri(const QUrl& link)
{
    if (!isInviteLink(link))
        return std::nullopt;
    const QUrlQuery query(link);
    if (!query.hasQueryItem(QStringLiteral("d")))
        return std::nullopt;
    try {
        // Full decoding turns escapes such as "%3D" back into "=" before the base64 step.
        return decodePayload(query.queryItemValue(QStringLiteral("d"), QUrl::FullyDecoded));
    } catch (const std::exception& e) {
        qDebug().noquote() << "Deep link decode error: " + QString::fromStdString(e.what());
        return std::nullopt;
    }
}

QString InviteLink::redactedLink(const QUrl& link)
{
    return link.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment).toString();
}

} // namespace vellumora
