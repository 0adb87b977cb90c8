/*
 * Turns a peer library's raw values into what its page shows or opens: a sync time into a phrase
 * about its age, a website into a launched link, a name into its initial. The functions keep no
 * state; the time, translator and locale come from the caller.
 */
#include "ui/network/peer_library/peer_library_texts.h"

#include "providers/network/safe_website_url.h"

#include "platform/url_launcher.h"
#include "utils/locale/number_format.h"

namespace vellumora {

QString peerStalenessText(const std::optional<QString>& lastSynced, const QDateTime& now,
                          const TranslateFn& translate, const AppLocale& locale)
{
    const auto withCount = [&locale](const QString& text, qint64 count) {
        return NumberFormat::withCount(text, count, locale);
    };
    if (!lastSynced)
        return translate(QStringLiteral("never_synced"));
    QDateTime at = QDateTime::fromString(*lastSynced, Qt::ISODateWithMs);
    if (!at.isValid())
        at = QDateTime::fromString(*lastSynced, Qt::ISODate);
    if (!at.isValid())
        return *lastSynced;
    // Each division drops the remainder: 90,000 seconds are 1,500 minutes, then 25 hours, then 1
    // day. A future time gives zero or less and so falls under the first case.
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

void openPeerWebsite(const std::optional<QString>& website,
                     const std::function<bool(const QUrl&)>& opener)
{
    // A missing or refused address opens nothing and gives no message.
    const auto url = website ? safeWebsiteUrl(*website) : std::nullopt;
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
    // A character outside the basic plane, such as an emoji, takes two UTF-16 units; cutting after
    // the first would leave half a character.
    const int length = name.at(0).isHighSurrogate() && name.size() > 1 ? 2 : 1;
    return name.left(length).toUpper();
}

} // namespace vellumora
