#pragma once

#include "services/translation_service.h"

#include <QColor>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace vellumora {

class BackupSchedulerService;
class ThemeProvider;

// How old the last automatic backup is, as the card colours it.
enum class AutoBackupBadge { green, amber, red, never };

// Green up to 7 days (and for a time in the future), amber up to 30, red beyond, never without
// one. The switch does not matter once a backup exists.
AutoBackupBadge autoBackupBadge(const std::optional<QDateTime>& last, const QDateTime& now);

using TranslateWith = std::function<QString(const QString& key, const TranslationParams& params)>;

// "… minutes" below an hour (0 for a time in the future), "… hours" below a day, else "… days".
QString autoBackupAgeText(const QDateTime& last, const QDateTime& now,
                          const TranslateWith& translate);
// The local time as "2025-03-07 09:05".
QString archiveTimeText(const QDateTime& time);
// The whole hours a rollback point of that age has left (of its day), 0 once none.
qint64 rollbackHoursLeft(qint64 ageSeconds);

// The status card of the automatic backups: its badge, texts and colours (for the theme the view
// says it shows), kept up with the scheduler, the language and the passing minutes. A tap opens
// the archive sheet.
class AutoBackupStatus : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the backup group")
    Q_PROPERTY(QString badge READ badgeName NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    Q_PROPERTY(QString iconName READ iconName NOTIFY changed)
    Q_PROPERTY(bool darkTheme READ darkTheme WRITE setDarkTheme NOTIFY changed)
    Q_PROPERTY(QColor foreground READ foreground NOTIFY changed)
    Q_PROPERTY(QColor background READ background NOTIFY changed)

public:
    AutoBackupStatus(BackupSchedulerService& scheduler, const ThemeProvider& settings,
                     std::function<QDateTime()> clock, std::function<void()> openSheet,
                     QObject* parent = nullptr);

    AutoBackupBadge badge() const;
    QString badgeName() const;
    QString title() const;
    QString subtitle() const;
    QString iconName() const;
    bool darkTheme() const { return dark_; }
    void setDarkTheme(bool dark);
    QColor foreground() const;
    QColor background() const;

    Q_INVOKABLE void openSheet();

signals:
    void changed();

private:
    QString text(const QString& key, const TranslationParams& params = {}) const;

    BackupSchedulerService& scheduler_;
    const ThemeProvider& settings_;
    std::function<QDateTime()> clock_;
    std::function<void()> openSheet_;
    bool dark_ = false;
    // The age in the title moves on while the card shows.
    QTimer minute_;
};

} // namespace vellumora
