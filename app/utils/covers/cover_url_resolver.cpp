#include "utils/covers/cover_url_resolver.h"

#include "utils/service_address.h"

#include "base/outside_address.h"

#include <QUrl>

namespace vellumora {
namespace {

ServiceAddress& openLibraryCovers()
{
    static ServiceAddress address(CoverUrlResolver::kDefaultOpenLibraryCoversBaseUrl);
    return address;
}

} // namespace

QString CoverUrlResolver::openLibraryCoversBaseUrl()
{
    return openLibraryCovers().get();
}

void CoverUrlResolver::setOpenLibraryCoversBaseUrl(const QString& baseUrl)
{
    openLibraryCovers().set(baseUrl);
}

std::optional<QString> CoverUrlResolver::resolveForLocal(const std::optional<QString>& storedUrl,
                                                         const std::optional<QString>& isbn,
                                                         bool large)
{
    if (storedUrl && !storedUrl->isEmpty()) {
        return storedUrl;
    }
    if (isbn && !isbn->isEmpty()) {
        // The ISBN goes in as stored: the service accepts it with or without hyphens.
        return openLibraryCoversBaseUrl() + QStringLiteral("/b/isbn/") + *isbn +
               (large ? QStringLiteral("-L") : QStringLiteral("-M")) +
               QStringLiteral(".jpg?default=false");
    }
    return std::nullopt;
}

std::optional<QString> CoverUrlResolver::resolveForPeer(std::optional<std::int64_t> bookId,
                                                        const std::optional<QString>& storedUrl,
                                                        const QString& peerUrl)
{
    if (!storedUrl || storedUrl->isEmpty()) {
        return std::nullopt;
    }
    if (isServableRemotely(*storedUrl)) {
        // A peer's record may not send this machine into its own network: its own covers come
        // through the local server's proxy, others are on public hosts.
        if (!base::isOutsideAddress(storedUrl->toStdString()))
            return std::nullopt;
        return storedUrl;
    }
    if (storedUrl->startsWith(QStringLiteral("/api")) && bookId) {
        // Query-component encoding: only letters, digits and - . _ ~ stay; a blank becomes "+"
        // (a literal "%20" in the input is itself encoded, so the replacement cannot misfire).
        QByteArray encoded = QUrl::toPercentEncoding(peerUrl);
        encoded.replace("%20", "+");
        return QStringLiteral("/api/peers/cover-proxy?peer_url=") + QString::fromLatin1(encoded) +
               QStringLiteral("&book_id=") + QString::number(*bookId);
    }
    return std::nullopt;
}

bool CoverUrlResolver::isServableRemotely(const QString& url)
{
    return url.startsWith(QStringLiteral("http://")) || url.startsWith(QStringLiteral("https://"));
}

} // namespace vellumora
