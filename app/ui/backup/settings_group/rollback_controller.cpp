/*
 * Offers to put a kept rollback point back and runs that restore after a confirmation. start()
 * loads the point through refresh(), and the tile's age, remaining hours and subtitle are worked
 * out from it. confirm() hands a copy to confirmAndRollBack(), which asks, calls the restore
 * service and shows a failure in the snack bar. The coroutines can outlast the object that began
 * them, so a QPointer is checked after a wait before members are touched.
 */
#include "ui/backup/settings_group/rollback_controller.h"

#include "providers/theme_provider.h"
#include "services/backup/restore_service.h"
#include "services/bridge/ffi_service_policy.h"
#include "services/translation_service.h"
#include "ui/backup/settings_group/backup_actions.h"
#include "ui/catalogue/view_prompts.h"
#include "ui/elements/sheets/snack_bar_host.h"
#include "utils/async/detached.h"

#include <cmath>

namespace vellumora {

QCoro::Task<bool> confirmAndRollBack(RollbackStepDeps deps, protocol::CoreRollbackInfo point,
                                     QPointer<QObject> owner)
{
    const auto tr = [&](const char* key) {
        return TranslationService::translate(deps.locale, QString::fromLatin1(key), {});
    };
    QVariantMap args =
        confirmArgs(tr("backup_rollback_dialog_title"), tr("backup_rollback_dialog_message"),
                    tr("backup_rollback_dialog_confirm"), false);
    args.insert(QStringLiteral("cancelText"), tr("wizard_restore_button_cancel"));
    args.insert(QStringLiteral("warning"), false);
    const std::optional<QVariant> answer =
        co_await deps.prompts.ask(QStringLiteral("confirm"), args);
    // No answer, a refusal and an owner that went while the dialog was open all count as no, so
    // the restore is not called.
    if (!owner || !answer || !answer->toBool())
        co_return false;
    try {
        // Success ends the application (the service does it, whoever still watches).
        co_await deps.restores.rollBack(QString::fromStdString(point.path));
        co_return true;
    } catch (...) {
        const QString error = ffi_policy::errorText(std::current_exception());
        if (owner)
            deps.snackBars.error(
                TranslationService::translate(deps.locale, QStringLiteral("backup_rollback_error"),
                                              {{QStringLiteral("error"), error}}));
    }
    co_return false;
}

RollbackController::RollbackController(RestoreService& restores, ViewPrompts& prompts,
                                       SnackBarHost& snackBars, const ThemeProvider& settings,
                                       QObject* parent)
    : QObject(parent), restores_(&restores), prompts_(prompts), snackBars_(snackBars),
      settings_(settings)
{
}

int RollbackController::ageHours() const
{
    if (!point_)
        return 0;
    // Rounds down to whole hours: 5,400 seconds give 1, which leaves 23 in remainingHours();
    // 90,000 seconds give 25 and leave -1.
    return int(std::floor(double(point_->ageSeconds) / 3600.0));
}

QString RollbackController::subtitle() const
{
    if (!point_)
        return {};
    return TranslationService::translate(
        settings_.locale(), QStringLiteral("backup_rollback_subtitle"),
        {{QStringLiteral("age_hours"), QString::number(ageHours())},
         {QStringLiteral("remaining_hours"), QString::number(remainingHours())}});
}

void RollbackController::start()
{
    if (started_)
        return;
    started_ = true;
    runDetached(refresh());
}

QCoro::Task<void> RollbackController::refresh()
{
    QPointer self(this);
    std::optional<protocol::CoreRollbackInfo> point;
    // With the service already gone the point stays empty, so the tile stops loading and remains
    // hidden.
    if (RestoreService* restores = restores_.data())
        point = co_await restores->latestRollback();
    if (!self)
        co_return;
    point_ = std::move(point);
    loading_ = false;
    emit changed();
}

void RollbackController::confirm()
{
    runDetached(confirmNow());
}

QCoro::Task<void> RollbackController::confirmNow()
{
    // busy_ is set before the first wait below, so a second call made while the dialog or the
    // restore is pending ends here.
    if (busy_ || !point_ || !restores_)
        co_return;
    QPointer self(this);
    busy_ = true;
    emit changed();
    RollbackStepDeps deps{*restores_, prompts_, snackBars_, settings_.locale()};
    // A copy, because refresh() can replace point_ while the dialog is open; the restore still
    // uses the point held when the question was asked.
    const protocol::CoreRollbackInfo point = *point_;
    co_await confirmAndRollBack(deps, point, QPointer<QObject>(this));
    if (!self)
        co_return;
    busy_ = false;
    emit changed();
}

} // namespace vellumora
