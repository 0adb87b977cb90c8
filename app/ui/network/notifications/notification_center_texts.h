#pragma once

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

namespace vellumora::notification_center {

using Translate = std::function<QString(const QString&)>;

// The age of a notification as the notification centre shows it: the translation of
// "time_just_now" under a minute (and for a time in the future), then the minutes, hours or days
// in the interface language's short forms ("12 min", "5 h", "3 d"), and from a week on the day and
// month of `createdAt` itself ("8/3", as written, not converted to local time). Empty when
// `createdAt` is no date and time.
QString relativeTime(const QString& createdAt, const QDateTime& now, const Translate& translate);

// How an event type is shown and where a tap leads. `route` is empty for events that open
// nothing; a wish-list match leads to a peer's catalogue, found when the tile is tapped.
struct EventEntry
{
    QString icon;
    QString route;
};
EventEntry eventEntry(const QString& eventType);

// The tile's title: the event's text with its placeholders filled in one pass (a name that reads
// "{book}" stays as it is); `body` absent counts as empty. Loan reminders show their body (else
// their title) untranslated; unknown events their title.
QString displayTitle(const QString& eventType, const QString& title,
                     const std::optional<QString>& body, const Translate& translate);

// The theme colour role of a category's accent: "primary", "tertiary", "secondary" or
// "outline".
QString accentRole(const QString& category);

// The peer id of a wish-list match's reference ("12:…" of a "peer" source); none when the
// notification does not point to a peer that way.
std::optional<qint64> wishlistPeerId(const std::optional<QString>& sourceType,
                                     const std::optional<QString>& sourceRef);

} // namespace vellumora::notification_center
