#include "ui/network/peer_library/peer_library_texts.h"

#include "platform/url_launcher.h"

namespace vellumora {

namespace {

QString withCount(QString text, qint64 count)
{
    const QString n = QString::number(count);
    return text.replace(QLatin1String("%d"), n).replace(QLatin1String("{count}"), n);
}

} // namespace

QString peerStalenessText(const std::optional<QString>& lastSynced, const QDateTime& now,
                          const TranslateFn& translate)
{
    if (!lastSynced)
        return translate(QStringLiteral("never_synced"));
    QDateTime at = QDateTime::fromString(*lastSynced, Qt::ISODateWithMs);
    if (!at.isValid())
        at = QDateTime::fromString(*lastSynced, Qt::ISODate);
    if (!at.isValid())
        return *lastSynced;
    const qint64 minutes = at.secsTo(now) / 60;
    if (minutes < 1)
        return translate(QStringLiteral("synced_just_now"));
    if (minutes < 60)
        return withCount(translate(QStringLiteral("synced_minutes_ago")), minutes);
    const qint64 hours = minutes / 60;
    if (hours < 24)
        return withCount(translate(QStringLiteral("synced_hours_ago")), hours);
    return withCount(translate(QStringLiteral("synced_days_ago")), hours / 24);
}

std::optional<QUrl> peerWebsiteAddress(const QString& text)
{
    QString address = text.trimmed();
    if (address.isEmpty())
        return std::nullopt;
    if (!address.startsWith(QLatin1String("http://")) &&
        !address.startsWith(QLatin1String("https://")))
        address.prepend(QStringLiteral("https://"));
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || !url.host().contains(QLatin1Char('.')))
        return std::nullopt;
    return url;
}

void openPeerWebsite(const std::optional<QString>& website,
                     const std::function<bool(const QUrl&)>& opener)
{
    const auto url = website ? peerWebsiteAddress(*website) : std::nullopt;
    if (!url)
        return;
    if (opener)
        opener(*url);
    else
        UrlLauncher::instance().launch(*url);
}

QString peerNameInitial(const QString& name)
{
    if (name.isEmpty())
        return QStringLiteral("?");
    const int length = name.at(0).isHighSurrogate() && name.size() > 1 ? 2 : 1;
    return name.left(length).toUpper();
}

} // namespace vellumora
