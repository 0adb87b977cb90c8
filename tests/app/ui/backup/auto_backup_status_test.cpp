// The automatic backups' status card: its badge, age and colours by a fixed clock, and the size,
// time and hours-left texts of the archive sheet.

#include "providers/theme_provider.h"
#include "services/backup/backup_scheduler_service.h"
#include "services/preference_store.h"
#include "ui/backup/auto_backup/auto_backup_archive_list.h"
#include "ui/backup/auto_backup/auto_backup_status.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace vellumora;

namespace {

// Takes the place of the real translator, so a test can see both the key picked and the number
// passed with it: 59 minutes reads "auto_backup_age_minutes=59". It shows the first parameter
// alone, and without parameters the text ends at the equals sign.
QString keyWithN(const QString& key, const TranslationParams& params)
{
    return key + QLatin1Char('=') + (params.empty() ? QString() : params.front().second);
}

TEST(AutoBackupStatusTest, BadgeAndAgeByHowOldTheLastBackupIs)
{
    const QDateTime now(QDate(2025, 3, 19), QTime(12, 0), QTimeZone::utc());
    constexpr qint64 day = 86400;
    struct Case
    {
        qint64 ageSeconds;
        AutoBackupBadge badge;
        const char* age;
    };
    // The rows sit on both sides of each limit. Green reaches seven days inclusive and amber
    // thirty, so one second more changes the badge, while the age text rounds down and still says
    // 7 or 30 days. The last row is a backup dated an hour ahead of the clock: it counts as zero
    // minutes old and green.
    const Case cases[] = {
        {3599, AutoBackupBadge::green, "auto_backup_age_minutes=59"},
        {3600, AutoBackupBadge::green, "auto_backup_age_hours=1"},
        {day - 60, AutoBackupBadge::green, "auto_backup_age_hours=23"},
        {day, AutoBackupBadge::green, "auto_backup_age_days=1"},
        {7 * day, AutoBackupBadge::green, "auto_backup_age_days=7"},
        {7 * day + 1, AutoBackupBadge::amber, "auto_backup_age_days=7"},
        {30 * day, AutoBackupBadge::amber, "auto_backup_age_days=30"},
        {30 * day + 1, AutoBackupBadge::red, "auto_backup_age_days=30"},
        {-3600, AutoBackupBadge::green, "auto_backup_age_minutes=0"},
    };
    for (const Case& c : cases) {
        const QDateTime last = now.addSecs(-c.ageSeconds);
        EXPECT_EQ(autoBackupBadge(last, now), c.badge) << c.ageSeconds;
        EXPECT_EQ(autoBackupAgeText(last, now, keyWithN), QString::fromLatin1(c.age))
            << c.ageSeconds;
    }
    // Without any backup there is no age to judge, so the badge has its own value instead of red.
    EXPECT_EQ(autoBackupBadge(std::nullopt, now), AutoBackupBadge::never);
}

TEST(AutoBackupStatusTest, NeverBackedUpAndOffIsRedWithTheDisabledLine)
{
    // Declared before the preferences, so the folder is removed after the objects that use a file
    // in it.
    QTemporaryDir dir;
    PreferenceStore prefs(dir.filePath(QStringLiteral("prefs.json")));
    ThemeProvider settings(prefs);
    BackupSchedulerService scheduler(AuthService(), prefs, BackupSchedulerParts{});
    const QDateTime now(QDate(2025, 3, 19), QTime(12, 0), QTimeZone::utc());
    int opened = 0;
    AutoBackupStatus card(
        scheduler, settings, [now] { return now; }, [&] { ++opened; });

    // Looks the key up in the locale of the same settings the card was given, so the checks don't
    // depend on the language.
    const auto shown = [&](const char* key) {
        return TranslationService::translate(settings.locale(), QString::fromLatin1(key));
    };
    EXPECT_EQ(card.badgeName(), QStringLiteral("never"));
    EXPECT_EQ(card.title(), shown("auto_backup_status_title_never"));
    EXPECT_EQ(card.subtitle(), shown("auto_backup_status_subtitle_disabled"));
    EXPECT_EQ(card.iconName(), QStringLiteral("error_outline"));
    EXPECT_EQ(card.foreground(), QColor(0xB7, 0x1C, 0x1C)); // red 900 on a light theme
    card.setDarkTheme(true);
    EXPECT_EQ(card.foreground(), QColor(0xEF, 0x9A, 0x9A)); // red 200 on a dark one
    // A colour stores its alpha as an integer, so 0.22 comes back slightly rounded.
    EXPECT_NEAR(card.background().alphaF(), 0.22, 0.01);

    // The same card is kept: its subtitle has to follow the switch without being built again.
    scheduler.setEnabled(true);
    EXPECT_EQ(card.subtitle(), shown("auto_backup_status_subtitle_never_enabled"));
    // A backup eight days ago: amber whatever the switch says.
    prefs.setString(BackupSchedulerService::kLastTsKey, now.addDays(-8).toString(Qt::ISODate));
    scheduler.setEnabled(false);
    EXPECT_EQ(card.badgeName(), QStringLiteral("amber"));
    EXPECT_EQ(card.subtitle(), shown("auto_backup_status_subtitle_amber"));
    card.openSheet();
    EXPECT_EQ(opened, 1);
}

TEST(AutoBackupStatusTest, TimesAndHoursLeft)
{
    EXPECT_EQ(archiveTimeText(QDateTime(QDate(2025, 3, 7), QTime(9, 5))),
              QStringLiteral("2025-03-07 09:05"));
    // 3700 seconds leave 82700 of the 86400 in a day, or 22.97 hours, rounded down to 22. At 90000
    // seconds, 25 hours, the result stops at zero instead of turning negative.
    EXPECT_EQ(rollbackHoursLeft(3700), 22);
    EXPECT_EQ(rollbackHoursLeft(0), 24);
    EXPECT_EQ(rollbackHoursLeft(90000), 0);
}

TEST(AutoBackupStatusTest, AMissingFolderListsNothing)
{
    QTemporaryDir dir;
    EXPECT_TRUE(scanAutoBackupArchives(dir.filePath(QStringLiteral("none"))).empty());
    // Qt takes an empty directory path as the current directory, so this case is checked apart
    // from the missing folder.
    EXPECT_TRUE(scanAutoBackupArchives(QString()).empty());
}

} // namespace
