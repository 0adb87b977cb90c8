/*
 * Imports a book list from a file the user picks and reports the outcome in a snack bar. The path
 * goes from the window's picker to the API service, and the reply's count chooses the success
 * text. Refusals and exceptions meet in one place at the end, so each failed run shows one
 * message. The task is started detached and may outlive this object, so it tests `self` after an
 * await before it uses a member.
 */
#include "ui/backup/settings_group/import_actions.h"

#include "providers/book_refresh_notifier.h"
#include "providers/theme_provider.h"
#include "services/api/api_request_error.h"
#include "services/api/api_service.h"
#include "services/app_exception.h"
#include "services/bridge/ffi_service_policy.h"
#include "services/translation_service.h"
#include "ui/backup/settings_group/backup_actions.h"
#include "ui/catalogue/view_prompts.h"
#include "ui/elements/sheets/snack_bar_host.h"
#include "utils/async/detached.h"
#include "utils/locale/label_text.h"

#include <QPointer>
#include <QUrl>

namespace vellumora {

ImportActions::ImportActions(ApiService& api, const ThemeProvider& settings,
                             SnackBarHost& snackBars, ViewPrompts& prompts,
                             BookRefreshNotifier* lists, QObject* parent)
    : QObject(parent), api_(api), settings_(settings), snackBars_(snackBars), prompts_(prompts),
      lists_(lists)
{
}

QString ImportActions::text(const char* key) const
{
    return TranslationService::translate(settings_.locale(), QString::fromLatin1(key));
}

QString ImportActions::successText(qint64 imported) const
{
    return TranslationService::plural(settings_.locale(),
                                      QStringLiteral("migration_import_success"), imported);
}

void ImportActions::startImportCsv()
{
    runDetached(importCsv());
}

QCoro::Task<void> ImportActions::importCsv()
{
    QPointer self(this);
    SnackBarHost& snackBars = snackBars_;
    // These texts and the snack bar reference are taken before the first wait, because the failure
    // message is shown even if this object has gone by then. The snack bars must therefore outlive
    // it.
    const QString failed = text("migration_import_failed");
    const QString prefix = text("migration_error_prefix");
    const QString withReason = text(LabelText::kKey);
    const auto chosen =
        co_await prompts_.ask(QStringLiteral("openFile"),
                              openFileArgs(QStringLiteral("CSV, TXT, XLSX (*.csv *.txt *.xlsx)"),
                                           text("migration_card_csv_title")));
    if (!self || !chosen)
        co_return;
    const QString path = chosenFilePath(*chosen);
    if (path.isEmpty())
        co_return;

    const quint64 run = loading_.show();
    std::exception_ptr failure;
    try {
        ApiResponse reply;
        try {
            reply = co_await api_.importBooks(path);
        } catch (const ApiRequestError& e) {
            // HTTP mode raises for a refusal; its answer carries the reason all the same.
            if (!e.response())
                throw;
            // Turned into an ordinary reply, so both modes go through the same status test below.
            // An error without a response has no reason to read and goes on to the outer catch.
            reply = ApiResponse::fromHttp(*e.response());
        }
        if (!self)
            co_return;
        if (!reply.hasStatus(200)) {
            loading_.hide(run);
            // Caught by the outer catch below. The reply's own "error" text wins over the general
            // failure text.
            throw AppException(errorField(reply).value_or(failed));
        }
        // A body that is no object, or has no "imported", counts as 0. That is still a success,
        // but the lists are not refreshed for it.
        const qint64 imported =
            reply.data.is_object() ? reply.data.value("imported", qint64{0}) : qint64{0};
        if (imported > 0 && lists_) {
            // Awaited before the overlay is hidden, so the success message comes after the
            // refresh.
            co_await lists_->refreshAndSettle(kListsWait);
            if (!self)
                co_return;
        }
        loading_.hide(run);
        snackBars.success(successText(imported));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // Only the overlay needs this object; the message below uses the locals taken at the
        // start.
        if (self)
            loading_.hide(run);
        snackBars.error(LabelText::join(withReason, prefix, ffi_policy::errorText(failure)));
    }
}

} // namespace vellumora
