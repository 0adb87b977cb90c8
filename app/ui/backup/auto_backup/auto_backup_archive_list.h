#pragma once

#include "utils/locale/language_tags.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace vellumora {

// One automatic archive as the archive sheet lists it.
struct AutoBackupArchive
{
    QString path;
    qint64 size = 0;
    QDateTime modified;
};

// The automatic archives of a backups folder, newest first: the files named "vellumora-auto-…"
// that end in ".vlbackup" (an archive still being written has another ending and is neither
// offered nor deleted). A folder that is missing or cannot be read gives none.
std::vector<AutoBackupArchive> scanAutoBackupArchives(const QString& folder);

// The archive sheet's list: each archive's time and size.
class AutoBackupArchiveList : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the archive sheet")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { PathRole = Qt::UserRole + 1, TimeRole, SizeRole };

    explicit AutoBackupArchiveList(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return static_cast<int>(archives_.size()); }
    const std::vector<AutoBackupArchive>& archives() const { return archives_; }
    void reset(std::vector<AutoBackupArchive> archives);
    // The interface language the sizes are written in.
    void setLocale(AppLocale locale) { locale_ = std::move(locale); }

signals:
    void countChanged();

private:
    std::vector<AutoBackupArchive> archives_;
    AppLocale locale_{QStringLiteral("en"), {}};
};

} // namespace vellumora
