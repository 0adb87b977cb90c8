/*
 * Names automatic archives by the UTC minute of their start, reads that minute back from a name,
 * and picks which archives to delete. The decision touches no files: it takes names with stamps
 * and unites the names chosen by two rules, so an archive that both rules choose is held once and
 * the rest go. Age comes from the name and not from the file's modification time, so touching an
 * archive does not change its rank.
 */
#include "services/backup/backup_rotation_policy.h"

#include <QDir>
#include <QRegularExpression>
#include <QSet>
#include <QTimeZone>

#include <algorithm>

namespace vellumora {

namespace {

const QRegularExpression& stampPattern()
{
    static const QRegularExpression pattern(
        QStringLiteral("^vellumora-auto-(\\d{4})(\\d{2})(\\d{2})-(\\d{2})(\\d{2})\\.vlbackup$"));
    return pattern;
}

} // namespace

QString formatBackupStamp(const QDateTime& time)
{
    // Converted first, so 08:05 on 9 March 2025 at UTC+1 gives "20250309-0705", and names keep
    // their order when the local clock is changed.
    const QDateTime utc = time.toUTC();
    const QDate d = utc.date();
    const QTime t = utc.time();
    return QStringLiteral("%1%2%3-%4%5")
        .arg(d.year())
        .arg(d.month(), 2, 10, QLatin1Char('0'))
        .arg(d.day(), 2, 10, QLatin1Char('0'))
        .arg(t.hour(), 2, 10, QLatin1Char('0'))
        .arg(t.minute(), 2, 10, QLatin1Char('0'));
}

std::optional<QDateTime> parseBackupStamp(const QString& fileName)
{
    const QRegularExpressionMatch m = stampPattern().match(fileName);
    if (!m.hasMatch())
        return std::nullopt;
    const int year = m.captured(1).toInt();
    const int month = m.captured(2).toInt();
    const int day = m.captured(3).toInt();
    const qint64 hours = m.captured(4).toInt();
    const qint64 minutes = m.captured(5).toInt();
    // Out-of-range fields carry over: month 00 is December of the year before, day 00 the last
    // day of the month before, hour 24 the next day.
    const QDate date = QDate(year, 1, 1).addMonths(month - 1).addDays(day - 1);
    // QDate has no year 0, so a name with the year 0000 carries no stamp.
    if (!date.isValid())
        return std::nullopt;
    return QDateTime(date, QTime(0, 0), QTimeZone::utc()).addSecs(hours * 3600 + minutes * 60);
}

QString autoBackupFileName(const QDateTime& time)
{
    return QString::fromLatin1(kAutoBackupPrefix) + formatBackupStamp(time) +
           QString::fromLatin1(kAutoBackupSuffix);
}

std::optional<QFileInfo> newestAutoBackupFile(const QString& dir)
{
    std::optional<QFileInfo> newest;
    QDateTime newestStamp;
    const QFileInfoList entries = QDir(dir).entryInfoList(QDir::Files);
    for (const QFileInfo& entry : entries) {
        const auto stamp = parseBackupStamp(entry.fileName());
        // The comparison is strict: of two files with equal stamps, the one listed first stays.
        if (stamp && (!newest || *stamp > newestStamp)) {
            newestStamp = *stamp;
            newest = entry;
        }
    }
    return newest;
}

BackupRotationDecision BackupRotationPolicy::decide(const QList<RotationFile>& files,
                                                    const QDateTime& now)
{
    QList<const RotationFile*> candidates;
    for (const RotationFile& file : files)
        if (file.name.startsWith(QLatin1String(kAutoBackupPrefix)))
            candidates.append(&file);
    BackupRotationDecision decision;
    if (candidates.isEmpty())
        return decision;

    QSet<QString> keep;
    QList<const RotationFile*> newest = candidates;
    std::stable_sort(
        newest.begin(), newest.end(),
        [](const RotationFile* a, const RotationFile* b) { return a->stamp > b->stamp; });
    for (qsizetype i = 0; i < newest.size() && i < kKeepNewest; ++i)
        keep.insert(newest[i]->name);

    const QDateTime utcNow = now.toUTC();
    const QDate today = utcNow.date();
    // dayOfWeek counts Monday as 1, so Wednesday 15 January 2025 goes back two days to the 13th.
    // The four windows then start on 13 January, 6 January, 30 December and 23 December.
    const QDateTime weekStart =
        QDateTime(today.addDays(-(today.dayOfWeek() - 1)), QTime(0, 0), QTimeZone::utc());
    for (int i = 0; i < kWeeks; ++i) {
        const QDateTime from = weekStart.addDays(-7 * i);
        const QDateTime until = from.addDays(7);
        const RotationFile* pick = nullptr;
        for (const RotationFile* file : std::as_const(candidates)) {
            if (file->stamp < from || file->stamp >= until)
                continue;
            // Later archives of the same week do not displace its oldest one, so the week's pick
            // stays the same while the newer ones rotate out.
            if (!pick || file->stamp < pick->stamp)
                pick = file;
        }
        if (pick)
            keep.insert(pick->name);
    }

    for (const RotationFile* file : std::as_const(candidates))
        (keep.contains(file->name) ? decision.keep : decision.remove).append(*file);
    return decision;
}

} // namespace vellumora
