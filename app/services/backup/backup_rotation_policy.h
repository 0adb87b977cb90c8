#pragma once

#include <QDateTime>
#include <QFileInfo>
#include <QList>
#include <QString>

#include <optional>

namespace vellumora {

// Automatic archives are "vellumora-auto-" + a UTC stamp YYYYMMDD-HHMM + ".vlbackup".
inline constexpr const char* kAutoBackupPrefix = "vellumora-auto-";
inline constexpr const char* kAutoBackupSuffix = ".vlbackup";

// The stamp of an automatic archive's name: the time in UTC, seconds dropped.
QString formatBackupStamp(const QDateTime& time);
// The UTC minute an automatic archive's name carries; none for any other name (a copy suffix,
// an unfinished ".part-" file, a missing field). Fields out of their range carry over as in
// calendar arithmetic: month 13 of 2025 is January 2026.
std::optional<QDateTime> parseBackupStamp(const QString& fileName);
// "vellumora-auto-<stamp>.vlbackup" for a run started at `time`.
QString autoBackupFileName(const QDateTime& time);
// The newest automatic archive in `dir` by the stamp of its name; none when it holds none.
std::optional<QFileInfo> newestAutoBackupFile(const QString& dir);
inline std::optional<QString> newestAutoBackup(const QString& dir)
{
    const auto file = newestAutoBackupFile(dir);
    return file ? std::optional<QString>(file->absoluteFilePath()) : std::nullopt;
}

struct RotationFile
{
    QString name;
    QDateTime stamp; // UTC

    bool operator==(const RotationFile&) const = default;
};

struct BackupRotationDecision
{
    QList<RotationFile> keep;   // in input order
    QList<RotationFile> remove; // in input order
};

// Which automatic archives stay: the seven newest and the oldest of each of the last four UTC
// weeks (Monday 00:00 to Monday 00:00, the current one included). Names without the automatic
// prefix are in neither list.
class BackupRotationPolicy
{
public:
    static constexpr int kKeepNewest = 7;
    static constexpr int kWeeks = 4;

    static BackupRotationDecision decide(const QList<RotationFile>& files, const QDateTime& now);
};

} // namespace vellumora
