/*
 * Turns the time of the last automatic backup into what a status card shows: a badge, a title, a
 * subtitle, an icon and two colours. The free functions are pure and take the current time as an
 * argument, so the thresholds live there and the object only supplies the scheduler's timestamp
 * and its clock. Nothing derived is cached: each getter works its value out again when read. The
 * object therefore depends on its changed signal, which the scheduler, the settings, a one-minute
 * timer and the theme setter raise, to make bound views read again.
 */
#include "ui/backup/auto_backup/auto_backup_status.h"

#include "providers/theme_provider.h"
#include "services/backup/backup_scheduler_service.h"
#include "utils/locale/display_format.h"

#include <algorithm>

namespace vellumora {

namespace {

constexpr qint64 kDay = 86400;

// One badge's palette. The two foregrounds are used as they stand, while the base colour serves
// both themes and becomes a background only once the theme's opacity is applied to it.
struct BadgeColours
{
    QColor darkForeground;
    QColor lightForeground;
    QColor base;
    double darkOpacity;
    double lightOpacity;
};

// Material's green, orange and red: shade 200 on a dark theme, 900 on a light one.
BadgeColours badgeColours(AutoBackupBadge badge)
{
    switch (badge) {
    case AutoBackupBadge::green:
        return {QColor(0xA5, 0xD6, 0xA7), QColor(0x1B, 0x5E, 0x20), QColor(0x4C, 0xAF, 0x50), 0.20,
                0.10};
    case AutoBackupBadge::amber:
        return {QColor(0xFF, 0xCC, 0x80), QColor(0xE6, 0x51, 0x00), QColor(0xFF, 0x98, 0x00), 0.20,
                0.12};
    // Red and never share the palette after the switch. Without a default label, the compiler can
    // still warn here when a badge is added to the enum and not handled.
    case AutoBackupBadge::red:
    case AutoBackupBadge::never:
        break;
    }
    return {QColor(0xEF, 0x9A, 0x9A), QColor(0xB7, 0x1C, 0x1C), QColor(0xF4, 0x43, 0x36), 0.22,
            0.10};
}

} // namespace

AutoBackupBadge autoBackupBadge(const std::optional<QDateTime>& last, const QDateTime& now)
{
    // Has to come first, since the age below needs a timestamp to count from.
    if (!last)
        return AutoBackupBadge::never;
    // Negative when the backup lies in the future, for instance after the clock was set back; such
    // an age passes the 7-day test and counts as green.
    const qint64 age = last->secsTo(now);
    if (age > 30 * kDay)
        return AutoBackupBadge::red;
    // Both limits belong to the milder badge: 604800 seconds (7 days exactly) is green and 604801
    // amber, 2592000 seconds (30 days exactly) is still amber and 2592001 red.
    if (age <= 7 * kDay)
        return AutoBackupBadge::green;
    return AutoBackupBadge::amber;
}

QString autoBackupAgeText(const QDateTime& last, const QDateTime& now,
                          const TranslateWith& translate)
{
    // Each unit is cut down to whole numbers, not rounded: 3599 seconds give 59 minutes, 7199 give
    // 1 hour and 172799 give 1 day. The steps meet without a gap, as 3600 seconds make 60 minutes
    // and so 1 hour, and 86400 make 24 hours and so 1 day.
    const qint64 seconds = last.secsTo(now);
    const qint64 minutes = seconds / 60;
    if (minutes < 60)
        return translate(
            QStringLiteral("auto_backup_age_minutes"),
            {{QStringLiteral("n"), QString::number(std::clamp<qint64>(minutes, 0, 59))}});
    if (minutes / 60 < 24)
        return translate(QStringLiteral("auto_backup_age_hours"),
                         {{QStringLiteral("n"), QString::number(minutes / 60)}});
    return translate(QStringLiteral("auto_backup_age_days"),
                     {{QStringLiteral("n"), QString::number(seconds / kDay)}});
}

QString archiveTimeText(const QDateTime& time)
{
    return DisplayFormat::isoMinute(time.toLocalTime());
}

// Whole hours are cut down, so an age of 3600 seconds leaves 82800 and gives 23. The result is
// already 0 during the last hour: at 82801 seconds, 3599 are left.
qint64 rollbackHoursLeft(qint64 ageSeconds)
{
    const qint64 left = kDay - ageSeconds;
    return left > 0 ? left / 3600 : 0;
}

// The scheduler and the settings are held by reference and read in the getters, so both must
// outlive this object. The clock must be callable, because the badge and the title call it
// unchecked; the sheet opener may be empty.
AutoBackupStatus::AutoBackupStatus(BackupSchedulerService& scheduler, const ThemeProvider& settings,
                                   std::function<QDateTime()> clock,
                                   std::function<void()> openSheet, QObject* parent)
    : QObject(parent), scheduler_(scheduler), settings_(settings), clock_(std::move(clock)),
      openSheet_(std::move(openSheet))
{
    connect(&scheduler_, &BackupSchedulerService::changed, this, &AutoBackupStatus::changed);
    connect(&settings_, &ThemeProvider::changed, this, &AutoBackupStatus::changed);
    minute_.setInterval(60 * 1000);
    // Time passing alone sends no signal from the scheduler, so without this tick the age and the
    // badge would stay as they were last read.
    connect(&minute_, &QTimer::timeout, this, &AutoBackupStatus::changed);
    minute_.start();
}

QString AutoBackupStatus::text(const QString& key, const TranslationParams& params) const
{
    return TranslationService::translate(settings_.locale(), key, params);
}

AutoBackupBadge AutoBackupStatus::badge() const
{
    return autoBackupBadge(scheduler_.lastBackupTimestamp(), clock_());
}

QString AutoBackupStatus::badgeName() const
{
    switch (badge()) {
    case AutoBackupBadge::green:
        return QStringLiteral("green");
    case AutoBackupBadge::amber:
        return QStringLiteral("amber");
    case AutoBackupBadge::red:
        return QStringLiteral("red");
    case AutoBackupBadge::never:
        break;
    }
    return QStringLiteral("never");
}

QString AutoBackupStatus::title() const
{
    const auto last = scheduler_.lastBackupTimestamp();
    if (!last)
        return text(QStringLiteral("auto_backup_status_title_never"));
    // The lambda borrows this object, which is fine because autoBackupAgeText calls it before
    // returning and does not keep it.
    const TranslateWith translate = [this](const QString& key, const TranslationParams& params) {
        return text(key, params);
    };
    return text(QStringLiteral("auto_backup_status_title_with_age"),
                {{QStringLiteral("age"), autoBackupAgeText(*last, clock_(), translate)}});
}

QString AutoBackupStatus::subtitle() const
{
    switch (badge()) {
    case AutoBackupBadge::green:
        return {};
    case AutoBackupBadge::amber:
        return text(QStringLiteral("auto_backup_status_subtitle_amber"));
    case AutoBackupBadge::red:
        return text(QStringLiteral("auto_backup_status_subtitle_red"));
    case AutoBackupBadge::never:
        break;
    }
    // The switch matters only here, where no backup exists yet: it tells a first backup still to
    // come from backups being off.
    return text(scheduler_.isEnabled() ? QStringLiteral("auto_backup_status_subtitle_never_enabled")
                                       : QStringLiteral("auto_backup_status_subtitle_disabled"));
}

QString AutoBackupStatus::iconName() const
{
    switch (badge()) {
    case AutoBackupBadge::green:
        return QStringLiteral("check_circle_outline");
    case AutoBackupBadge::amber:
        return QStringLiteral("warning_amber");
    case AutoBackupBadge::red:
    case AutoBackupBadge::never:
        break;
    }
    return QStringLiteral("error_outline");
}

void AutoBackupStatus::setDarkTheme(bool dark)
{
    // Stops a repeated value from raising changed, which would make each bound property read again
    // for nothing.
    if (dark == dark_)
        return;
    dark_ = dark;
    emit changed();
}

QColor AutoBackupStatus::foreground() const
{
    const BadgeColours c = badgeColours(badge());
    return dark_ ? c.darkForeground : c.lightForeground;
}

QColor AutoBackupStatus::background() const
{
    const BadgeColours c = badgeColours(badge());
    QColor colour = c.base;
    colour.setAlphaF(float(dark_ ? c.darkOpacity : c.lightOpacity));
    return colour;
}

void AutoBackupStatus::openSheet()
{
    if (openSheet_)
        openSheet_();
}

} // namespace vellumora
