#pragma once

#include "protocol/records/device_records.h"
#include "utils/locale/language_tags.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace vellumora::device_sync_texts {

using Translate = std::function<QString(const QString& key)>;

// How long ago a linked device last synced: "never_synced" (none, empty or no date),
// "synced_just_now" (under a minute, or in the future), "synced_minutes_ago",
// "synced_hours_ago" (under 24 hours) or "synced_days_ago", "%d" filled in as `locale` writes
// numbers.
QString lastSynced(const std::optional<QString>& syncedAt, const QDateTime& now,
                   const Translate& translate, const AppLocale& locale);

// A paired time as day/month/year, two digits each but the year (01/03/2024); a text that is no
// date is given back unchanged.
QString pairedDate(const QString& pairedAt);

// What the devices page says of a link whose library changed under it (a restore, a merge
// restore, a rollback, a reset): that the next sync brings the two level, or when they were
// brought level after which change on which side ("device_level_*"); while the device, of an
// older build, synced without taking part, that it must be updated first. Empty when nothing
// changed under the link, or for a reason this build does not know.
QString levelNote(const protocol::CoreLinkedDevice& device, const Translate& translate);

// The same for the review page, naming the device ("sync_review_level_*"): only in the week after
// the two were brought level, while what differed waits there. Empty otherwise.
QString levelNotice(const protocol::CoreLinkedDevice& device, const QDateTime& now,
                    const Translate& translate);

// Every key levelNote and levelNotice may show, and the sync's "sync_done_level_unanswered".
QStringList levelTranslationKeys();

// A received operation's payload for its card: at most 100 characters, a longer one cut to 97 and
// "...".
QString payloadSummary(const QString& payload);

// The sender of a received operation: "device:Laptop" reads "Device Laptop"; other texts stay.
QString source(const QString& source);

// The hour and minute of an operation's creation time (09:05), as written when the text has no
// zone and in UTC when it has one; a text that is no date is given back unchanged.
QString clockTime(const QString& createdAt);

// The words of the core's operation log in the interface language: an operation ("INSERT",
// "UPDATE", "DELETE"), a row's type ("book", "copy"…) and an entry's status ("pending",
// "applied", "failed", "skipped"). A value without words of its own shows as the core names it.
QString operationWord(const QString& operation, const Translate& translate);
QString entityWord(const QString& entityType, const Translate& translate);
QString statusWord(const QString& status, const Translate& translate);
// The keys these words are looked up by, for the check of the translation files.
QStringList wordKeys();

// "m:ss" of a number of seconds (300 reads 5:00, 59 reads 0:59).
QString countdown(int seconds);

} // namespace vellumora::device_sync_texts
