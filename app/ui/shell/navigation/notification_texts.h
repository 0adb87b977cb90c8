#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include "utils/locale/language_tags.h"

#include <functional>
#include <optional>
#include <utility>

namespace vellumora::notification_texts {

using Translate = std::function<QString(const QString&)>;

// How long ago a time `seconds` back was, within a week: the translated "time_just_now" under a
// minute (and for a time in the future), else the whole minutes, hours or days in the short forms
// of the interface language ("time_minutes_short", "time_hours_short", "time_days_short", the
// number in place of "{count}"). None from 7 days on.
std::optional<QString> ageWithinWeek(qint64 seconds, const Translate& translate);

// The age of `createdAt` as ageWithinWeek() writes it, or the day and month ("5/3", local time)
// of a time a week or more ago; empty when `createdAt` is no date and time.
QString relativeTime(const QString& createdAt, const QDateTime& now, const Translate& translate);

// The icon and the page opened for an event type; unknown types get the bell and the
// notifications page.
struct EventStyle
{
    QString icon;
    QString route;
};
EventStyle styleFor(const QString& eventType);

// The line a notification shows: `subject` is the record's title, `actor` its body.
QString formatTitle(const QString& eventType, const QString& subject,
                    const std::optional<QString>& actor, const Translate& translate);

// `text` with each placeholder ("{name}") replaced by its value, in one pass, so that a value that
// itself reads like a placeholder stays as it is.
QString fillPlaceholders(const QString& text, const QList<std::pair<QString, QString>>& values);

// A count badge's label: empty for 0 and below (no label), "99+" from 100 on when capped.
QString badgeText(int count, bool capped = true,
                  const AppLocale& locale = {QStringLiteral("en"), {}});

} // namespace vellumora::notification_texts
