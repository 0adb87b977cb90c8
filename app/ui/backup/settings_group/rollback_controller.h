#pragma once

#include "protocol/records/backup_records.h"
#include "utils/locale/language_tags.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace vellumora {

class RestoreService;
class SnackBarHost;
class ThemeProvider;
class ViewPrompts;

// What putting a rollback point back needs; shared by the archive sheet and the settings tile.
struct RollbackStepDeps
{
    RestoreService& restores;
    // The window's dialogs (the confirmation).
    ViewPrompts& prompts;
    SnackBarHost& snackBars;
    AppLocale locale;
};

// Asks before putting `point` back in place of the live database. Confirmed, the service
// restores it and ends the application with code 0 whatever shows by then; a refusal of the core
// is shown (while `owner` lives) and nothing ends. True when the core restored the point.
QCoro::Task<bool> confirmAndRollBack(RollbackStepDeps deps, protocol::CoreRollbackInfo point,
                                     QPointer<QObject> owner);

// The rollback tile of the settings' backup group: the first point the core keeps for the live
// database, its age in whole hours and the hours left of its day (negative once past), and its
// restore. Read once when the page starts; busy from the confirmation to the core's answer, so
// the question cannot be asked twice.
class RollbackController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the settings page")
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(int ageHours READ ageHours NOTIFY changed)
    Q_PROPERTY(int remainingHours READ remainingHours NOTIFY changed)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)

public:
    RollbackController(RestoreService& restores, ViewPrompts& prompts, SnackBarHost& snackBars,
                       const ThemeProvider& settings, QObject* parent = nullptr);

    bool shown() const { return !loading_ && point_.has_value(); }
    int ageHours() const;
    int remainingHours() const { return 24 - ageHours(); }
    QString subtitle() const;
    bool busy() const { return busy_; }
    const std::optional<protocol::CoreRollbackInfo>& point() const { return point_; }

    Q_INVOKABLE void start();
    QCoro::Task<void> refresh();
    Q_INVOKABLE void confirm();
    QCoro::Task<void> confirmNow();

signals:
    void changed();

private:
    QPointer<RestoreService> restores_;
    ViewPrompts& prompts_;
    SnackBarHost& snackBars_;
    const ThemeProvider& settings_;
    std::optional<protocol::CoreRollbackInfo> point_;
    bool loading_ = true;
    bool started_ = false;
    bool busy_ = false;
};

} // namespace vellumora
