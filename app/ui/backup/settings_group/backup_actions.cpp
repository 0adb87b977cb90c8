/*
 * Runs the backup actions of the settings as coroutines: writing a full backup archive, exporting
 * the catalogue as JSON and restoring it from JSON. The start methods launch them detached, so
 * each one has to report its own outcome, which it does on the snack bar. They share a pattern:
 * ask through the window's prompts, do the work, keep a failure as an exception_ptr and turn it
 * into a message after the try block. Any await may outlast the object, so a QPointer tells
 * whether it still exists. The two JSON actions also share one loading overlay and use its run
 * numbers to tell their own wait from a later one.
 */
#include "ui/backup/settings_group/backup_actions.h"

#include "providers/book_refresh_notifier.h"
#include "providers/theme_provider.h"
#include "services/api/api_service.h"
#include "services/app_exception.h"
#include "services/backup/backup_prefs_whitelist.h"
#include "services/backup/backup_scheduler_service.h"
#include "services/bridge/ffi_service_policy.h"
#include "services/peers/mdns_service.h"
#include "services/preference_store.h"
#include "services/translation_service.h"
#include "src/native/api/core_backup.h"
#include "ui/backup/settings_group/full_backup_form.h"
#include "ui/catalogue/view_prompts.h"
#include "ui/elements/sheets/snack_bar_host.h"
#include "utils/async/detached.h"
#include "utils/files/picked_file.h"
#include "utils/locale/label_text.h"
#include "utils/locale/number_format.h"

#include <QCoro/QCoroFuture>
#include <QDebug>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <cmath>

namespace vellumora {

namespace {

// Used for the success messages that carry the saved file's path, which take longer to read.
constexpr int kLongMessageMs = 6000;
constexpr int kRestoredMessageMs = 4000;

// The offered name of a save dialog, in the documents folder.
QUrl offeredFile(const QString& name)
{
    // Only a suggestion for the dialog; the path used later comes from its answer.
    return QUrl::fromLocalFile(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) +
                               QLatin1Char('/') + name);
}

QVariantMap saveFileArgs(const QString& title, const QString& filter, const QString& offered)
{
    return {{QStringLiteral("title"), title},
            {QStringLiteral("nameFilters"), QStringList{filter}},
            {QStringLiteral("currentFile"), offeredFile(offered)}};
}

// The outcome of a read on a worker thread: an empty error means the bytes are valid, otherwise
// the bytes are empty and the error holds the reason.
struct ReadResult
{
    QByteArray bytes;
    QString error;
};

// A catalogue's JSON, refused by its size before it is read.
ReadResult readCatalogueJson(const QString& path)
{
    // A failure is turned into text here, and the awaiting coroutine raises it again as an
    // AppException, so it ends in the same message as a failed import.
    try {
        return {PickedFile::read(path, PickedFile::kMaxCatalogueJsonBytes,
                                 PickedFile::kParserReadAhead),
                {}};
    } catch (const std::exception& e) {
        return {{}, QString::fromUtf8(e.what())};
    }
}

QString writeWhole(const QString& path, const QByteArray& bytes)
{
    // A failed write leaves any earlier file of that name as it was.
    QSaveFile file(path);
    // The order matters: the data goes to a temporary file, and only commit puts it in place under
    // the real name. A short write stops before commit, so a truncated file never takes the
    // target's name. An empty result means success.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return QStringLiteral("Cannot write ") + path + QStringLiteral(": ") + file.errorString();
    return {};
}

} // namespace

// The destructive and warning flags are opposites, so a dialog gets exactly one of the two looks.
QVariantMap confirmArgs(const QString& title, const QString& message, const QString& confirmText,
                        const QString& cancelText, bool destructive)
{
    return {{QStringLiteral("title"), title},
            {QStringLiteral("message"), message},
            {QStringLiteral("cancelText"), cancelText},
            {QStringLiteral("confirmText"), confirmText},
            {QStringLiteral("destructive"), destructive},
            {QStringLiteral("warning"), !destructive}};
}

QString chosenFilePath(const QVariant& answer)
{
    const QUrl url = answer.toUrl();
    if (url.isValid() && url.isLocalFile())
        return url.toLocalFile();
    return answer.toString();
}

QVariantMap openFileArgs(const QString& filter, const QString& title)
{
    return {{QStringLiteral("nameFilters"), QStringList{filter}}, {QStringLiteral("title"), title}};
}

// Gives the server's own explanation when the reply is a JSON object with a text under "error".
// Any other shape gives nothing, so the caller can fall back to a general message.
std::optional<QString> errorField(const ApiResponse& reply)
{
    if (!reply.data.is_object())
        return std::nullopt;
    // The type is checked before the value is taken, because get would throw on a number or an
    // object and hide the real failure.
    const auto error = reply.data.find("error");
    if (error == reply.data.end() || !error->is_string())
        return std::nullopt;
    return QString::fromStdString(error->get<std::string>());
}

std::function<QCoro::Task<protocol::CoreBackupSummary>(const FullBackupWrite&)>
BackupActionsDeps::coreWriter()
{
    // Captures nothing, so the returned function can outlive the dependencies object.
    return [](const FullBackupWrite& w) {
        return native::writeBackupFfi(w.outputPath.toStdString(), w.secret,
                                      w.unlockMode.toStdString(), w.libraryUuid.toStdString(),
                                      w.includeIdentity, w.prefsJson.toStdString(),
                                      w.coversDir.toStdString());
    };
}

std::function<QCoro::Task<void>()> BackupActionsDeps::mdnsStop()
{
    return [] { return MdnsService::stop(); };
}

BackupActions::BackupActions(BackupActionsDeps deps, QObject* parent)
    : QObject(parent), d_(std::move(deps))
{
}

BackupActions::~BackupActions() = default;

QString BackupActions::text(const char* key) const
{
    return text(QString::fromLatin1(key));
}

QString BackupActions::text(const QString& key) const
{
    return TranslationService::translate(d_.settings.locale(), key);
}

QString BackupActions::savedTo(const QString& path) const
{
    return TranslationService::translate(d_.settings.locale(), QStringLiteral("file_saved_to"),
                                         {{QStringLiteral("path"), path}});
}

// Local time to the minute, without characters that file systems refuse: 7 March 2025, 09:05 gives
// "20250307-0905". Two backups within one minute are offered the same name.
QString BackupActions::timestampForFilename(const QDateTime& time)
{
    return time.toLocalTime().toString(QStringLiteral("yyyyMMdd-HHmm"));
}

// Carries the date alone, as in "vellumora_backup_2025-03-07.json", so a second export on the same
// day is offered the same name.
QString BackupActions::exportFileName(const QDateTime& time)
{
    return QStringLiteral("vellumora_backup_") + time.toLocalTime().date().toString(Qt::ISODate) +
           QStringLiteral(".json");
}

// Returns at once, while the dialogs and the work go on in the coroutine.
void BackupActions::startFullBackup()
{
    runDetached(runFullBackup());
}

void BackupActions::startExportCatalogJson()
{
    runDetached(exportCatalogJson());
}

void BackupActions::startRestoreCatalogJson()
{
    runDetached(restoreCatalogJson());
}

void BackupActions::startResetDialog()
{
    runDetached(showResetDialog());
}

// ---- full backup ---------------------------------------------------------------------------

QCoro::Task<void> BackupActions::runFullBackup()
{
    QPointer self(this);
    SnackBarHost& snackBars = d_.snackBars;
    // A child of this object, so it is deleted along with it if that happens while the dialog is
    // open. That is why the pointer check comes before the form is touched again.
    auto* form = new FullBackupForm(this);
    QVariantMap formArgs;
    formArgs.insert(QStringLiteral("form"), QVariant::fromValue(form));
    const auto answer = co_await d_.prompts.ask(QStringLiteral("fullBackup"), formArgs);
    if (!self)
        co_return;
    // Everything needed is taken out of the form before it is deleted. From here on this coroutine
    // holds the secret, and each early exit below has to wipe it.
    protocol::Bytes secret = form->takeSecret();
    const QString mode = form->mode();
    const bool includeIdentity = form->includeIdentity();
    delete form;
    // A dismissed dialog and an empty secret both end here without a message.
    if (!answer || secret.empty()) {
        wipeSecret(secret);
        co_return;
    }

    const QDateTime started = d_.clock();
    const QString offered = QStringLiteral("vellumora-backup-") + timestampForFilename(started) +
                            QStringLiteral(".vlbackup");
    // Named before the awaited call: g++ 12 destroys its temporaries twice.
    const QVariantMap saveArgs = saveFileArgs(text("backup_full_save_title"),
                                              QStringLiteral("Vellumora (*.vlbackup)"), offered);
    const auto chosen = co_await d_.prompts.ask(QStringLiteral("saveFile"), saveArgs);
    // The tests run from left to right: the answer is looked into only once it is known to exist.
    if (!self || !chosen || chosenFilePath(*chosen).isEmpty()) {
        wipeSecret(secret);
        co_return;
    }
    const QString path = chosenFilePath(*chosen);

    // The exception is kept instead of handled inside the catch, so the wipe after the block runs
    // on success and failure alike, before any message is built.
    std::exception_ptr failure;
    try {
        const QString uuid = co_await d_.auth.getOrCreateLibraryUuid();
        if (!self) {
            wipeSecret(secret);
            co_return;
        }
        const FullBackupWrite write{path,        secret,          mode,
                                    uuid,        includeIdentity, exportWhitelistedPrefs(d_.prefs),
                                    d_.coversDir};
        const protocol::CoreBackupSummary summary = co_await d_.writeBackup(write);
        wipeSecret(secret);
        // Only an archive that includes the identity counts as a full export, and only once the
        // write has succeeded. The stamp takes a new clock reading, so it marks the end of the
        // write, not the time in the file name.
        if (includeIdentity && self)
            d_.prefs.setString(
                BackupSchedulerService::kFullExportKey,
                d_.clock().toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")));
        // Rounded to the nearest kilobyte, halves upwards: 1536 bytes are 1.5 and show as 2, while
        // 500 bytes show as 0.
        const qint64 kilobytes =
            std::llround(static_cast<double>(summary.archiveSizeBytes) / 1024.0);
        const AppLocale& locale = d_.settings.locale();
        snackBars.success(
            TranslationService::translate(
                locale, QStringLiteral("backup_full_written"),
                {{QStringLiteral("books"), NumberFormat::count(summary.booksCount, locale)},
                 {QStringLiteral("covers"), NumberFormat::count(summary.coversCount, locale)},
                 {QStringLiteral("kilobytes"), NumberFormat::count(kilobytes, locale)},
                 {QStringLiteral("identity"),
                  text(summary.identityIncluded ? "backup_identity_included"
                                                : "backup_identity_left_out")}}) +
                QLatin1Char(' ') + savedTo(path),
            kLongMessageMs);
        qDebug().noquote() << "[backup-debug] manifest=" +
                                  QString::fromStdString(summary.manifestJson);
    } catch (...) {
        failure = std::current_exception();
    }
    // Covers the path where an exception skipped the wipe inside the try block.
    wipeSecret(secret);
    if (failure)
        snackBars.error(text("backup_full_failed") + ffi_policy::errorText(failure));
}

// ---- catalogue JSON ------------------------------------------------------------------------

QCoro::Task<void> BackupActions::exportCatalogJson()
{
    QPointer self(this);
    SnackBarHost& snackBars = d_.snackBars;
    // The texts are looked up before the first await, so the final message keeps the language the
    // export began in.
    const QString dialogTitle = text("save_backup_dialog_title");
    const QString success = text("backup_export_success");
    const QString errorPrefix = text("backup_export_error");
    const QString withReason = text(LabelText::kKey);
    // The number identifies this wait. If the overlay is already showing, show starts no new run
    // and returns the current number, so both callers then share it.
    const quint64 run = loading_.show(QStringLiteral("cancel"));
    std::exception_ptr failure;
    QString written;
    try {
        const ApiResponse reply = co_await d_.api.exportData();
        // Stopped while the export was read: nothing is written, nothing said.
        if (!self || loading_.stopped(run))
            co_return;
        // Only a complete export is saved: an error page would otherwise become the "backup".
        if (!reply.hasStatus(200) || !reply.bytes || reply.bytes->isEmpty())
            throw AppException(reply.statusMessage.value_or(
                QStringLiteral("Export failed (Status: %1)").arg(reply.statusCode.value_or(0))));
        // Reached only with status 200 and a body that is not empty. The overlay is not hidden
        // before this dialog; that happens once the file is written or the dialog is dismissed.
        const auto chosen = co_await d_.prompts.ask(
            QStringLiteral("saveFile"),
            saveFileArgs(dialogTitle, QStringLiteral("JSON (*.json)"), exportFileName(d_.clock())));
        if (!self)
            co_return;
        if (chosen && !chosenFilePath(*chosen).isEmpty()) {
            const QString target = chosenFilePath(*chosen);
            // The write runs on a worker thread to keep the interface responsive. The task gets
            // its own copies of the path and the byte array, so it does not depend on this
            // coroutine's variables.
            QFuture<QString> writing = QtConcurrent::run(writeWhole, target, *reply.bytes);
            const QString error = co_await writing;
            if (!self)
                co_return;
            if (!error.isEmpty())
                throw AppException(error);
            // Set only after a completed write. If it stays empty without a failure, the user
            // dismissed the dialog, and the end of the method says nothing.
            written = target;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // A failure after the user stopped waiting is dropped without a message; the overlay was
    // already hidden by the stop.
    if (!self || (failure && loading_.stopped(run)))
        co_return;
    // Hides by run number: if this wait was stopped and another action shows the overlay by now,
    // its number is higher and it stays up.
    loading_.hide(run);
    if (failure)
        snackBars.error(LabelText::join(withReason, errorPrefix, ffi_policy::errorText(failure)));
    else if (!written.isEmpty())
        snackBars.success(success + QStringLiteral(". ") + savedTo(written), kLongMessageMs);
}

QCoro::Task<void> BackupActions::restoreCatalogJson()
{
    // Two questions come before any work: consent to replacing the catalogue, then the file.
    // Leaving either one ends the action with nothing changed and no overlay shown.
    QPointer self(this);
    SnackBarHost& snackBars = d_.snackBars;
    // Named before the awaited call: g++ 12 destroys its temporaries twice.
    const QVariantMap confirmation =
        confirmArgs(text("backup_restore_confirm_title"), text("backup_restore_confirm_message"),
                    text("backup_restore_confirm_button"), text("cancel"), true);
    const auto confirmed = co_await d_.prompts.ask(QStringLiteral("confirm"), confirmation);
    // No answer means the dialog was dismissed, and false means it was declined; both stop here.
    if (!self || !confirmed || !confirmed->toBool())
        co_return;
    const auto chosen = co_await d_.prompts.ask(
        QStringLiteral("openFile"),
        openFileArgs(QStringLiteral("JSON (*.json)"), text("backup_restore_title")));
    if (!self || !chosen || chosenFilePath(*chosen).isEmpty())
        co_return;

    // Shown with the default stop key, because the import goes on when the user stops waiting.
    // This method does not ask whether the run was stopped, so the outcome is reported in either
    // case.
    const quint64 run = loading_.show();
    std::exception_ptr failure;
    try {
        const QString source = chosenFilePath(*chosen);
        // Read on a worker thread, where a file over the size limit comes back as an error text
        // and not as bytes.
        QFuture<ReadResult> reading = QtConcurrent::run(readCatalogueJson, source);
        const ReadResult file = co_await reading;
        if (!self)
            co_return;
        if (!file.error.isEmpty())
            throw AppException(file.error);
        const ApiResponse reply = co_await d_.api.importBackup(file.bytes, source);
        if (!self)
            co_return;
        // Hidden before the status is checked, so the overlay is gone whichever message follows.
        // When the status check throws, the second hide further down finds it hidden and does
        // nothing.
        loading_.hide(run);
        // The server's own error text is preferred, with a translated general one as the fallback.
        // The throw lands in the catch just below, so a refused import and a failed request are
        // reported alike.
        if (!reply.hasStatus(200))
            throw AppException(errorField(reply).value_or(text("backup_restore_failed")));
        // The whole catalogue was replaced: the lists show it anew.
        d_.bookRefresh.refresh();
        snackBars.success(text("backup_restore_done"), kRestoredMessageMs);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        loading_.hide(run);
        snackBars.error(text("backup_restore_error") + ffi_policy::errorText(failure));
    }
}

} // namespace vellumora
