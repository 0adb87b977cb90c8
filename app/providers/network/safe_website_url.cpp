/*
 * Normalizes website text and checks the parsed result, so callers get either a web address to
 * open or none.
 */
#include "providers/network/safe_website_url.h"

namespace vellumora {

std::optional<QUrl> safeWebsiteUrl(const QString& text)
{
    QString address = text.trimmed();
    if (address.isEmpty())
        return std::nullopt;
    if (!address.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) &&
        !address.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
        address.prepend(QStringLiteral("https://"));
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if ((scheme != QLatin1String("http") && scheme != QLatin1String("https")) ||
        !url.host().contains(QLatin1Char('.')) || !url.userInfo().isEmpty())
        return std::nullopt;
    return url;
}

} // namespace vellumora
