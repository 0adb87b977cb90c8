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
    const qint64 minutes = time->secsTo(now) / 60;
    if (minutes < 1)
        return translate(QStringLiteral("synced_just_now"));
    if (minutes < 60)
        return withCount(translate(QStringLiteral("synced_minutes_ago")), minutes);
    const qint64 hours = minutes / 60;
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

QString payloadSummary(const QString& payload)
{
    if (payload.size() <= 100)
        return payload;
    return payload.left(97) + QStringLiteral("...");
}

QString source(const QString& source)
{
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

template <std::size_t N>
QString wordOf(const char* const (&known)[N], const char* prefix, const QString& value,
               const Translate& translate)
{
    for (const char* entry : known)
        if (value == QLatin1String(entry))
            return translate(QLatin1String(prefix) + value.toLower());
    return value;
}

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
    const int left = std::max(0, seconds);
    return QStringLiteral("%1:%2").arg(left / 60).arg(left % 60, 2, 10, QLatin1Char('0'));
}

} // namespace vellumora::device_sync_texts
