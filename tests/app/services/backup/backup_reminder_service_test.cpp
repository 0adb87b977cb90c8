// The reminder after an update: which version changes bring it, the first run, and the recent
// automatic backup that makes it unnecessary.

#include "services/backup/backup_reminder_service.h"
#include "services/preference_store.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using vellumora::BackupReminderService;
using vellumora::PreferenceStore;

// Runs the reminder decision against a real preference store kept in a temporary folder, with the
// clock fixed. A test writes the stored version, builds a service for some running version, asks
// it whether to show the reminder and reads the preference back. The stored version is the state
// that links these steps, because a decision either leaves it alone or moves it to the running
// version.
class BackupReminderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        prefs = std::make_unique<PreferenceStore>(dir.filePath(QStringLiteral("prefs.json")));
    }
    BackupReminderService reminder(const QString& running)
    {
        // The clock reads the fixture's time at each call, so the service must not outlive the
        // fixture.
        return BackupReminderService(
            {.prefs = *prefs, .runningVersion = running, .clock = [this] { return now; }});
    }
    std::optional<QString> storedVersion() const
    {
        return prefs->getString(QStringLiteral("last_app_version"));
    }

    // Declared before the store, so the folder is removed only after the store is destroyed.
    QTemporaryDir dir;
    std::unique_ptr<PreferenceStore> prefs;
    QDateTime now = QDateTime(QDate(2026, 5, 2), QTime(10, 0));
};

TEST_F(BackupReminderTest, TheFirstRunStoresTheVersionSilently)
{
    EXPECT_FALSE(reminder(QStringLiteral("1.4.2")).shouldShowReminder(false, std::nullopt));
    EXPECT_EQ(storedVersion(), QStringLiteral("1.4.2"));
}

TEST_F(BackupReminderTest, OnlyARaisedMajorOrMinorVersionBringsTheDialog)
{
    struct Case
    {
        const char* stored;
        const char* running;
        bool shown;
    };
    // The minor number counts only within the same major: 2.1.0 to 1.9.0 stays silent although 9
    // exceeds 1. A version without a minor part, such as 1 to 2, brings nothing.
    const Case cases[] = {
        {"1.4.2", "1.4.7", false}, {"1.4.2", "1.5.0", true},  {"1.9.3", "2.0.0", true},
        {"2.1.0", "1.9.0", false}, {"1.4", "1.5", true},      {"1", "2", false},
        {"1.x", "1.2", true},      {"1.2.0", "1.2.0", false}, {"", "1.0", false},
    };
    for (const Case& c : cases) {
        prefs->setString(QStringLiteral("last_app_version"), QString::fromLatin1(c.stored));
        EXPECT_EQ(reminder(QString::fromLatin1(c.running)).shouldShowReminder(false, std::nullopt),
                  c.shown)
            << c.stored << " -> " << c.running;
        // Deciding never moves the stored version on, so later updates compare with it.
        EXPECT_EQ(storedVersion(), QString::fromLatin1(c.stored));
    }
}

TEST_F(BackupReminderTest, ARecentAutomaticBackupAcknowledgesSilently)
{
    const auto decide = [&](bool enabled, std::optional<QDateTime> last) {
        // Reset on every call, since a silent acknowledgement stores 2.0.0 and the next case would
        // then compare equal versions.
        prefs->setString(QStringLiteral("last_app_version"), QStringLiteral("1.9.3"));
        return reminder(QStringLiteral("2.0.0")).shouldShowReminder(enabled, last);
    };
    EXPECT_FALSE(decide(true, now.addDays(-6)));
    EXPECT_EQ(storedVersion(), QStringLiteral("2.0.0"));
    EXPECT_TRUE(prefs->getString(QStringLiteral("last_backup_reminder")));

    // Seven full days is already too old, while six still counts as recent.
    EXPECT_TRUE(decide(true, now.addDays(-7)));
    EXPECT_TRUE(decide(false, now.addDays(-1)));
    EXPECT_TRUE(decide(true, std::nullopt));
    EXPECT_EQ(storedVersion(), QStringLiteral("1.9.3"));
}

TEST_F(BackupReminderTest, AcknowledgingStoresTheRunningVersionOnce)
{
    prefs->setString(QStringLiteral("last_app_version"), QStringLiteral("1.4.2"));
    BackupReminderService service = reminder(QStringLiteral("1.5.0"));
    ASSERT_TRUE(service.shouldShowReminder(false, std::nullopt));
    service.acknowledgeVersion();
    EXPECT_EQ(storedVersion(), QStringLiteral("1.5.0"));
    EXPECT_FALSE(service.shouldShowReminder(false, std::nullopt));
}

} // namespace
