#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include "utils/locale/language_tags.h"

#include <functional>
#include <optional>
#include <utility>

namespace vellumora::notification_texts {

// "now", "5m", "3h", "6d", or the day and month ("5/3") of a time a week or more ago; empty when
// `createdAt` is no date and time. A time in the future counts as now.
QString relativeTime(const QString& createdAt, const QDateTime& now);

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
                    const std::optional<QString>& actor,
                    const std::function<QString(const QString&)>& translate);

// `text` with each placeholder ("{name}") replaced by its value, in one pass, so that a value that
// itself reads like a placeholder stays as it is.
QString fillPlaceholders(const QString& text, const QList<std::pair<QString, QString>>& values);

// A count badge's label: empty for 0 and below (no label), "99+" from 100 on when capped.
QString badgeText(int count, bool capped = true,
                  const AppLocale& locale = {QStringLiteral("en"), {}});

} // namespace vellumora::notification_texts
