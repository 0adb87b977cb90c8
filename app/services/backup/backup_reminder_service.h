#pragma once

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

namespace vellumora {

class PreferenceStore;

// Asks for a catalogue export once after an update that raises the major or minor version,
// unless an automatic backup of the last seven days already protects the library. The version
// last acknowledged lives under "last_app_version"; the time of acknowledging under
// "last_backup_reminder" (nothing reads it).
class BackupReminderService
{
public:
    static constexpr const char* kVersionKey = "last_app_version";
    static constexpr const char* kReminderKey = "last_backup_reminder";

    struct Deps
    {
        PreferenceStore& prefs;
        // The running version (QCoreApplication::applicationVersion() in production).
        QString runningVersion;
        std::function<QDateTime()> clock = [] { return QDateTime::currentDateTime(); };
    };

    explicit BackupReminderService(Deps deps);

    // Whether to show the reminder; every failure is logged and answers false.
    bool shouldShowReminder(bool autoBackupEnabled, std::optional<QDateTime> lastAutoBackup);
    // Stores the running version and the time; a failure is logged (the reminder comes again).
    void acknowledgeVersion();

    static bool isSignificantUpdate(const QString& stored, const QString& running);

private:
    Deps d_;
};

} // namespace vellumora
