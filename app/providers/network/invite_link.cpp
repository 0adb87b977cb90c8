/*
 * Recognises invite links and hands the value of their "d" parameter to the payload decoder.
 * Recognition looks at the form of the link alone; a bad payload shows up when it is decoded.
 */
#include "providers/network/invite_link.h"

#include "providers/network/invite_payload.h"

#include <QDebug>
#include <QUrlQuery>

namespace vellumora {

QVariantMap InviteLink::decodePayload(const QString& d)
{
    return invite_payload::toVariantMap(invite_payload::decodePayload(d));
}

bool InviteLink::isInviteLink(const QUrl& link)
{
    // This form counts even without "d", which is why parseInviteUri() asks for the parameter
    // again.
    if (link.scheme() == QLatin1String("vellumora") && link.host() == QLatin1String("invite"))
        return true;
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
        // Full decoding turns percent escapes back first, so "%3D" reaches the base64 decoder as
        // "=".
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
