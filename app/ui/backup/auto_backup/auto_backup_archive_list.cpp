/*
 * Finds the automatic archives in a folder and offers them to the view as a flat list model. The
 * scan returns plain values, which the owner hands to reset(); the model never reads the disk
 * itself, and data() formats times and sizes when asked.
 */
#include "ui/backup/auto_backup/auto_backup_archive_list.h"

#include "services/backup/backup_rotation_policy.h"
#include "ui/backup/auto_backup/auto_backup_status.h"
#include "utils/locale/number_format.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace vellumora {

// Works on its argument and local values alone, which lets the sheet run it on a worker thread.
std::vector<AutoBackupArchive> scanAutoBackupArchives(const QString& folder)
{
    std::vector<AutoBackupArchive> found;
    const QDir dir(folder);
    // The empty path needs its own test: QDir takes it as the current directory, which exists and
    // would be scanned.
    if (folder.isEmpty() || !dir.exists())
        return found;
    const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        const QString name = entry.fileName();
        // Both comparisons are case-sensitive, so a name ending in ".VLBACKUP" is passed over.
        if (!name.startsWith(QLatin1String(kAutoBackupPrefix)) ||
            !name.endsWith(QLatin1String(".vlbackup")))
            continue;
        found.push_back({entry.absoluteFilePath(), entry.size(), entry.lastModified()});
    }
    // Stable, so archives with the same modification time keep the order of the directory listing.
    std::stable_sort(found.begin(), found.end(),
                     [](const AutoBackupArchive& a, const AutoBackupArchive& b) {
                         return a.modified > b.modified;
                     });
    return found;
}

AutoBackupArchiveList::AutoBackupArchiveList(QObject* parent) : QAbstractListModel(parent) {}

int AutoBackupArchiveList::rowCount(const QModelIndex& parent) const
{
    // A flat list has no children: under a valid parent the count must be 0.
    return parent.isValid() ? 0 : count();
}

QVariant AutoBackupArchiveList::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= count())
        return {};
    const AutoBackupArchive& archive = archives_[std::size_t(index.row())];
    switch (role) {
    case PathRole:
        return archive.path;
    case TimeRole:
        return archiveTimeText(archive.modified);
    case SizeRole:
        return NumberFormat::fileSize(archive.size, locale_);
    default:
        return {};
    }
}

QHash<int, QByteArray> AutoBackupArchiveList::roleNames() const
{
    return {{PathRole, "path"}, {TimeRole, "time"}, {SizeRole, "size"}};
}

void AutoBackupArchiveList::reset(std::vector<AutoBackupArchive> archives)
{
    // countChanged follows only a different number: replacing 3 archives by 3 others resets the
    // rows without it, while going from 3 to 2 emits it after the reset has ended.
    const int before = count();
    beginResetModel();
    archives_ = std::move(archives);
    endResetModel();
    if (before != count())
        emit countChanged();
}

} // namespace vellumora
