/*
 * Decides whether to ask for an export by comparing the stored version with the running one, and
 * stores the running one once the matter is settled. shouldShowReminder does that itself on the
 * first run and when a recent automatic backup makes the question needless. A true answer stores
 * nothing, so the question comes back until acknowledgeVersion is called.
 */
#include "services/backup/backup_reminder_service.h"

#include "services/preference_store.h"

#include <QDebug>
#include <QStringList>

namespace vellumora {

namespace {

constexpr qint64 kProtectedSeconds = 7 * 24 * 3600;

// The first two numbers of a version; a part that is no number counts as 0.
std::optional<std::pair<int, int>> majorMinorOf(const QString& version)
{
    const QStringList parts = version.split(QLatin1Char('.'));
    if (parts.size() < 2)
        return std::nullopt;
    return std::pair{parts.at(0).toInt(), parts.at(1).toInt()};
}

} // namespace

BackupReminderService::BackupReminderService(Deps deps) : d_(std::move(deps)) {}

bool BackupReminderService::shouldShowReminder(bool autoBackupEnabled,
                                               std::optional<QDateTime> lastAutoBackup)
{
    try {
        const std::optional<QString> stored = d_.prefs.getString(QString::fromLatin1(kVersionKey));
        if (!stored) {
            d_.prefs.setString(QString::fromLatin1(kVersionKey), d_.runningVersion);
            return false;
        }
        // A patch update leaves the old version stored: 2.3.5 running over a stored 2.3.0 changes
        // nothing, and 2.4.0 is later measured against 2.3.0.
        if (!isSignificantUpdate(*stored, d_.runningVersion))
            return false;
        if (autoBackupEnabled && lastAutoBackup &&
            lastAutoBackup->secsTo(d_.clock()) < kProtectedSeconds) {
            acknowledgeVersion();
            return false;
        }
        return true;
    } catch (const std::exception& e) {
        qDebug().noquote() << "BackupReminderService error: " + QString::fromUtf8(e.what());
        return false;
    }
}

void BackupReminderService::acknowledgeVersion()
{
    try {
        d_.prefs.setAll({
            {QString::fromLatin1(kVersionKey), d_.runningVersion},
            {QString::fromLatin1(kReminderKey),
             d_.clock().toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"))},
        });
    } catch (const std::exception& e) {
        qDebug().noquote() << "Failed to acknowledge version: " + QString::fromUtf8(e.what());
    }
}

bool BackupReminderService::isSignificantUpdate(const QString& stored, const QString& running)
{
    // Compared as numbers, not text, so 1.9 to 1.10 is a rise; going back from 2.0 to 1.9 is not.
    const auto from = majorMinorOf(stored);
    const auto to = majorMinorOf(running);
    if (!from || !to)
        return false;
    return to->first > from->first || (to->first == from->first && to->second > from->second);
}

} // namespace vellumora
