// Automatic archive names and the rotation that thins them out.

#include "services/backup/backup_prefs_whitelist.h"
#include "services/backup/backup_rotation_policy.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

using namespace vellumora;

namespace {

// Checks three pure pieces of the automatic backup: the UTC stamp in an archive name, the choice
// of archives to keep, and the JSON export of selected preferences. Stamps are written into names
// and parsed back from them, and rotation takes name and stamp pairs together with a current time.
// Everything is built from fixed UTC times through this helper, so the results do not depend on
// when the tests run.
QDateTime utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), QTimeZone::utc());
}

TEST(BackupStampTest, UtcMinuteWhateverTheLocalZone)
{
    // The time zone belongs to the whole process, so the old value is kept and put back for the
    // tests that follow.
    const QByteArray previous = qgetenv("TZ");
    qputenv("TZ", "Pacific/Kiritimati"); // UTC+14: already 1 January 2026 there
    tzset();
    const QDateTime local = utc(2025, 12, 31, 23, 59, 30).toLocalTime();
    EXPECT_EQ(local.date(), QDate(2026, 1, 1));
    // The 30 seconds are cut off, not rounded up to midnight.
    EXPECT_EQ(formatBackupStamp(local), QStringLiteral("20251231-2359"));
    EXPECT_EQ(autoBackupFileName(local), QStringLiteral("vellumora-auto-20251231-2359.vlbackup"));
    // A null value means the variable was unset, which differs from set but empty, so it is
    // removed again.
    if (previous.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", previous);
    tzset();
}

TEST(BackupStampTest, ParsesOnlyWholeAutomaticNames)
{
    struct Case
    {
        const char* name;
        std::optional<QDateTime> stamp;
    };
    // For 20250132-2460, day 32 of January is 1 February, and 24 hours plus 60 minutes add 25
    // hours, giving 2 February 01:00. Names must match from start to end, including letter case.
    const Case cases[] = {
        {"vellumora-auto-20250319-0300.vlbackup", utc(2025, 3, 19, 3, 0)},
        // Out-of-range fields carry over.
        {"vellumora-auto-20251301-0000.vlbackup", utc(2026, 1, 1)},
        {"vellumora-auto-20250132-2460.vlbackup", utc(2025, 2, 2, 1, 0)},
        {"vellumora-auto-20250319-0300 (1).vlbackup", std::nullopt},
        {"vellumora-auto-20250319-0300.vlbackup.part-ab12cd", std::nullopt},
        {"vellumora-auto-2025031-0300.vlbackup", std::nullopt},
        {"vellumora-auto-20250319-0300.vlbackup.bak", std::nullopt},
        {"vellumora-backup-20250319-0300.vlbackup", std::nullopt},
        {"Vellumora-auto-20250319-0300.vlbackup", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseBackupStamp(QString::fromLatin1(c.name)), c.stamp) << c.name;
}

// Daily archives at 03:00 UTC from 1 February to 19 March 2025.
QList<RotationFile> dailyArchives()
{
    QList<RotationFile> files;
    // 28 days of February and 19 of March give the 47 files expected below.
    for (QDate d(2025, 2, 1); d <= QDate(2025, 3, 19); d = d.addDays(1)) {
        const QDateTime at(d, QTime(3, 0), QTimeZone::utc());
        files.append({autoBackupFileName(at), at});
    }
    return files;
}

QStringList keptDays(const BackupRotationDecision& decision)
{
    QStringList days;
    for (const RotationFile& file : decision.keep)
        days.append(file.stamp.date().toString(QStringLiteral("MM-dd")));
    return days;
}

TEST(BackupRotationTest, KeepsSevenNewestAndTheOldestOfEachOfFourWeeks)
{
    const QList<RotationFile> files = dailyArchives();
    ASSERT_EQ(files.size(), 47);
    // The seven newest are 13 to 19 March. The weeks begin on 24 February and 3, 10 and 17 March,
    // and each adds its oldest archive. 17 March is already among the seven, so 7 + 4 - 1 = 10
    // stay and 37 go.
    const QStringList expected = {"02-24", "03-03", "03-10", "03-13", "03-14",
                                  "03-15", "03-16", "03-17", "03-18", "03-19"};
    // Wednesday noon, and the last minute of the same week (Sunday).
    for (const QDateTime& now : {utc(2025, 3, 19, 12, 0), utc(2025, 3, 23, 23, 59)}) {
        const auto decision = BackupRotationPolicy::decide(files, now);
        EXPECT_EQ(keptDays(decision), expected) << now.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(decision.remove.size(), 37);
    }
}

TEST(BackupRotationTest, WeeksStartOnMondayMidnightUtc)
{
    // Four weekly windows back from the week of Wednesday 19 March: 24 Feb is the first day of
    // the oldest. An archive on Sunday 23 Feb 23:59 lies outside; nine newer ones push both
    // out of the seven newest.
    QList<RotationFile> files = {
        {QStringLiteral("vellumora-auto-20250223-2359.vlbackup"), utc(2025, 2, 23, 23, 59)},
        {QStringLiteral("vellumora-auto-20250224-0000.vlbackup"), utc(2025, 2, 24, 0, 0)},
        {QStringLiteral("manual.vlbackup"), utc(2020, 1, 1)},
    };
    // 13 to 19 March fill the seven newest places, which leaves 11 and 12 March to the weekly
    // rule.
    for (int day = 11; day <= 19; ++day)
        files.append({autoBackupFileName(utc(2025, 3, day, 3)), utc(2025, 3, day, 3)});
    const auto decision = BackupRotationPolicy::decide(files, utc(2025, 3, 19, 12));
    // Stops the test here on a wrong size, because the next checks index into the list.
    ASSERT_EQ(decision.remove.size(), 2);
    EXPECT_EQ(decision.remove[0].name, QStringLiteral("vellumora-auto-20250223-2359.vlbackup"));
    // 12 March is neither among the seven newest nor the oldest of its week (11 March is).
    EXPECT_EQ(decision.remove[1].name, autoBackupFileName(utc(2025, 3, 12, 3)));
    EXPECT_EQ(keptDays(decision).first(), QStringLiteral("02-24"));
    // A file without an automatic name appears in neither list, so rotation does not offer it for
    // removal, however old its stamp.
    for (const auto& list : {decision.keep, decision.remove})
        for (const RotationFile& file : list)
            EXPECT_NE(file.name, QStringLiteral("manual.vlbackup"));
}

TEST(BackupRotationTest, FewArchivesAllStay)
{
    QList<RotationFile> files;
    for (int day = 1; day <= 7; ++day)
        files.append({autoBackupFileName(utc(2024, 1, day)), utc(2024, 1, day)});
    // All seven lie more than a year back, outside the weekly windows, so being among the seven
    // newest is enough to stay.
    const auto decision = BackupRotationPolicy::decide(files, utc(2025, 6, 1));
    EXPECT_EQ(decision.keep, files);
    EXPECT_TRUE(decision.remove.isEmpty());
}

TEST(BackupPrefsWhitelistTest, SetKeysKeepTheirTypes)
{
    std::map<QString, PreferenceValue> stored;
    // Captures the map by reference, so each later export sees the entries added in between.
    const auto read = [&stored](const QString& key) -> std::optional<PreferenceValue> {
        const auto it = stored.find(key);
        return it == stored.end() ? std::nullopt : std::optional(it->second);
    };
    EXPECT_EQ(exportWhitelistedPrefs(read), QStringLiteral("{}"));
    stored[QStringLiteral("languageCode")] = QStringLiteral("fr");
    stored[QStringLiteral("libraryName")] = QStringLiteral("not exported");
    EXPECT_EQ(exportWhitelistedPrefs(read), QStringLiteral(R"({"languageCode":"fr"})"));
    stored[QStringLiteral("country")] = qint64{33};
    stored[QStringLiteral("themeStyle")] = QStringLiteral("dark");
    // The number stays unquoted. The key order is neither that of insertion nor the map's
    // alphabetical one, so it comes from the exporter.
    EXPECT_EQ(exportWhitelistedPrefs(read),
              QStringLiteral(R"({"themeStyle":"dark","languageCode":"fr","country":33})"));
}

} // namespace
