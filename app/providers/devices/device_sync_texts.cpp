/*
 * Builds the texts that the interface shows for linked devices and received operations. The
 * functions hold no state: the current time, the locale and the translation function come from the
 * caller. Level notes and operation words take their keys from constant tables that also feed
 * levelTranslationKeys and wordKeys, so a new row reaches both the text and the list of keys.
 * Unreadable dates and unknown values raise no error here; they come back unchanged, give an empty
 * text or read as never synced.
 */
#include "providers/devices/device_sync_texts.h"

#include "utils/locale/date_format.h"
#include "utils/locale/display_format.h"
#include "utils/locale/number_format.h"

namespace vellumora::device_sync_texts {

QString lastSynced(const std::optional<QString>& syncedAt, const QDateTime& now,
                   const Translate& translate, const AppLocale& locale)
{
    const auto withCount = [&locale](const QString& text, qint64 count) {
        return NumberFormat::withCount(text, count, locale);
    };
    if (!syncedAt || syncedAt->isEmpty())
        return translate(QStringLiteral("never_synced"));
    const auto time = DateFormat::parseLenient(QStringView(*syncedAt));
    if (!time)
        return translate(QStringLiteral("never_synced"));
    // Whole minutes, with the rest cut off: 59 seconds give 0 and read as just now, 150 seconds
    // give 2. A time ahead of `now` gives zero or a negative number and also reads as just now.
    const qint64 minutes = time->secsTo(now) / 60;
    if (minutes < 1)
        return translate(QStringLiteral("synced_just_now"));
    if (minutes < 60)
        return withCount(translate(QStringLiteral("synced_minutes_ago")), minutes);
    const qint64 hours = minutes / 60;
    // Days are cut off too: 47 hours read as 1 day, 48 hours as 2.
    if (hours >= 24)
        return withCount(translate(QStringLiteral("synced_days_ago")), hours / 24);
    return withCount(translate(QStringLiteral("synced_hours_ago")), hours);
}

QString pairedDate(const QString& pairedAt)
{
    const auto time = DateFormat::parseLenient(QStringView(pairedAt));
    if (!time)
        return pairedAt;
    return DisplayFormat::numericDate(time->date());
}

namespace {

// The texts of a link brought level, by what changed under it.
struct LevelTexts
{
    // Compared exactly, case included, with the device's levelPending and levelledAfter.
    const char* reason;
    const char* pending;
    // Still marked, and the device synced without taking part: it runs an older build.
    const char* unanswered;
    // The side in the device's levelledSide picks between the "here" and "there" texts; the review
    // pair serves levelNotice, this pair levelNote.
    const char* here;
    const char* there;
    const char* reviewHere;
    const char* reviewThere;
};

// The rows are filled by position, so a field added to or moved in LevelTexts needs the same
// change in each row.
constexpr LevelTexts kLevelTexts[] = {
    {"restore", "device_level_pending_restore", "device_level_unanswered_restore",
     "device_level_here_restore", "device_level_there_restore", "sync_review_level_here_restore",
     "sync_review_level_there_restore"},
    {"merge", "device_level_pending_merge", "device_level_unanswered_merge",
     "device_level_here_merge", "device_level_there_merge", "sync_review_level_here_merge",
     "sync_review_level_there_merge"},
    {"rollback", "device_level_pending_rollback", "device_level_unanswered_rollback",
     "device_level_here_rollback", "device_level_there_rollback", "sync_review_level_here_rollback",
     "sync_review_level_there_rollback"},
    {"reset", "device_level_pending_reset", "device_level_unanswered_reset",
     "device_level_here_reset", "device_level_there_reset", "sync_review_level_here_reset",
     "sync_review_level_there_reset"},
};

// Gives a pointer into the constant table, valid for the whole run, or null when the reason is
// missing or has no row.
const LevelTexts* textsFor(const std::optional<std::string>& reason)
{
    for (const auto& texts : kLevelTexts)
        if (reason && *reason == texts.reason)
            return &texts;
    return nullptr;
}

// The key of the last levelling, on the page (`review` false) or the review: none for a side or
// reason this build does not know.
const char* levelledKey(const protocol::CoreLinkedDevice& device, bool review)
{
    const auto* texts = textsFor(device.levelledAfter);
    if (!texts || !device.levelledSide)
        return nullptr;
    if (*device.levelledSide == "here")
        return review ? texts->reviewHere : texts->here;
    if (*device.levelledSide == "there")
        return review ? texts->reviewThere : texts->there;
    return nullptr;
}

} // namespace

QString levelNote(const protocol::CoreLinkedDevice& device, const Translate& translate)
{
    // A pending levelling goes first and hides the note of an earlier one. Once levelUnansweredAt
    // is set, the text for a device that did not take part replaces the plain pending one.
    if (const auto* pending = textsFor(device.levelPending))
        return translate(
            QString::fromLatin1(device.levelUnansweredAt ? pending->unanswered : pending->pending));
    const char* key = levelledKey(device, false);
    if (!key)
        return {};
    return translate(QString::fromLatin1(key))
        .replace(QStringLiteral("%s"),
                 pairedDate(QString::fromStdString(device.levelledAt.value_or(std::string()))));
}

QString levelNotice(const protocol::CoreLinkedDevice& device, const QDateTime& now,
                    const Translate& translate)
{
    constexpr qint64 kWeekSeconds = 7 * 24 * 3600;
    const char* key = levelledKey(device, true);
    // The temporary string lives until the end of this statement, long enough for the view that is
    // parsed from it.
    const auto at =
        DateFormat::parseLenient(std::string_view(device.levelledAt.value_or(std::string())));
    // The limit is 604800 seconds: a levelling exactly that old still shows, one second more hides
    // it. A time ahead of `now` gives a negative age and shows too.
    if (!key || !at || at->secsTo(now) > kWeekSeconds)
        return {};
    return translate(QString::fromLatin1(key))
        .replace(QStringLiteral("%s"), QString::fromStdString(device.name));
}

// Every text a link brought level may show, for the catalogues' check.
QStringList levelTranslationKeys()
{
    QStringList keys;
    for (const auto& texts : kLevelTexts)
        for (const char* key : {texts.pending, texts.unanswered, texts.here, texts.there,
                                texts.reviewHere, texts.reviewThere})
            keys << QString::fromLatin1(key);
    keys << QStringLiteral("sync_done_level_unanswered");
    return keys;
}

QString payloadSummary(const QString& payload)
{
    if (payload.size() <= 100)
        return payload;
    // 97 characters and the three dots make 100, so a cut text is never longer than one that is
    // left whole.
    return payload.left(97) + QStringLiteral("...");
}

QString source(const QString& source)
{
    // The prefix is seven characters long, which is where the device's name starts.
    if (source.startsWith(QLatin1String("device:")))
        return QStringLiteral("Device ") + source.mid(7);
    return source;
}

QString clockTime(const QString& createdAt)
{
    const auto time = DateFormat::parseLenient(QStringView(createdAt));
    if (!time)
        return createdAt;
    return DisplayFormat::clockTime(time->time());
}

namespace {

// The core's values that have words of their own, each under its prefix.
constexpr const char* kOperations[] = {"INSERT", "UPDATE", "DELETE"};
constexpr const char* kEntityTypes[] = {
    "book", "copy", "note", "tag", "contact", "loan", "sale", "collection", "collection_book"};
constexpr const char* kStatuses[] = {"pending", "applied", "failed", "skipped"};

// The match is exact and the key is built in lower case: "INSERT" under "sync_op_" looks up
// "sync_op_insert", while "insert" is not in the table and comes back as it is.
template <std::size_t N>
QString wordOf(const char* const (&known)[N], const char* prefix, const QString& value,
               const Translate& translate)
{
    for (const char* entry : known)
        if (value == QLatin1String(entry))
            return translate(QLatin1String(prefix) + value.toLower());
    return value;
}

// Builds the keys as wordOf does, prefix and then the entry in lower case. The two must change
// together, or the check would cover keys that are not the ones looked up.
template <std::size_t N>
void appendKeys(QStringList& keys, const char* const (&known)[N], const char* prefix)
{
    for (const char* entry : known)
        keys << QLatin1String(prefix) + QString::fromLatin1(entry).toLower();
}

} // namespace

QString operationWord(const QString& operation, const Translate& translate)
{
    return wordOf(kOperations, "sync_op_", operation, translate);
}

QString entityWord(const QString& entityType, const Translate& translate)
{
    return wordOf(kEntityTypes, "sync_entity_", entityType, translate);
}

QString statusWord(const QString& status, const Translate& translate)
{
    return wordOf(kStatuses, "admin_log_status_", status, translate);
}

// Each table needs the same prefix here as in its word function above.
QStringList wordKeys()
{
    QStringList keys;
    appendKeys(keys, kOperations, "sync_op_");
    appendKeys(keys, kEntityTypes, "sync_entity_");
    appendKeys(keys, kStatuses, "admin_log_status_");
    return keys;
}

QString countdown(int seconds)
{
    // A negative number counts as zero and reads 0:00. Seconds are padded to two digits and
    // minutes do not roll over into hours: 125 reads 2:05, 3600 reads 60:00.
    const int left = std::max(0, seconds);
    return QStringLiteral("%1:%2").arg(left / 60).arg(left % 60, 2, 10, QLatin1Char('0'));
}

} // namespace vellumora::device_sync_texts
