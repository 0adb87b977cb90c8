/*
 * Runs the scanner page from camera start to connected peer. A short delay leads to creating the
 * scanner; detected or typed codes are parsed, a short link is resolved first, and the resulting
 * payload is sent to the core as a peer connection. The processing_ flag marks an invite being
 * handled and makes further codes ignored until scanning resumes. A watchdog timer covers a camera
 * that never reports running. Success closes the page, while failures show a message and restart
 * the camera.
 */
#include "ui/network/invites/qr_scan_controller.h"

#include "providers/network/invite_connection.h"
#include "providers/theme_provider.h"
#include "services/api/api_service.h"
#include "services/app_exception.h"
#include "services/translation_service.h"
#include "ui/elements/sheets/snack_bar_host.h"
#include "ui/frame/routing/app_router.h"
#include "utils/async/detached.h"
#include "utils/debug_log.h"
#include "utils/locale/label_text.h"
#include "utils/log_redaction.h"

#include <QDebug>
#include <QVideoSink>

namespace vellumora {

namespace {

using vellumora::logging::log;

// Waits for the scanner's start and reports how it went, unless the page went first.
QCoro::Task<void> awaitStart(QPointer<QrScanController> self, QrScanner* scanner,
                             std::function<void(std::optional<QString>)> done)
{
    std::optional<QString> failure;
    try {
        co_await scanner->start();
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    // The callback uses the controller's members, so it may run only while the controller exists.
    if (self)
        done(failure);
}

} // namespace

QrScanController::QrScanController(QrScannerFactory makeScanner, TimerScheduler& timers,
                                   ApiService& api, const ThemeProvider& settings,
                                   SnackBarHost& snackBars, AppRouter& router, QObject* parent)
    : QObject(parent), makeScanner_(std::move(makeScanner)), timers_(timers), api_(api),
      settings_(settings), snackBars_(snackBars), router_(&router)
{
    startDelay_ = timers_.start(kStartDelay, [this] {
        // Forgotten as soon as it fires, so the destructor cancels only a timer that is still
        // pending.
        startDelay_.reset();
        initCamera();
    });
}

QrScanController::~QrScanController()
{
    // The timer callbacks capture this, so pending ones must be cancelled before the object goes.
    if (startDelay_)
        timers_.cancel(*startDelay_);
    cancelWatchdog();
    if (scanner_) {
        // Disconnected before stopping, so signals sent while stopping do not reach a controller
        // being destroyed.
        scanner_->disconnect(this);
        scanner_->stop();
    }
}

QString QrScanController::text(const QString& key) const
{
    return TranslationService::translate(settings_.locale(), key);
}

void QrScanController::initCamera()
{
    try {
        // If the factory throws, scanner_ stays null, which is how retry knows to create it again.
        scanner_ = makeScanner_();
    } catch (const std::exception& e) {
        errorText_ = LabelText::join(text(QString::fromLatin1(LabelText::kKey)),
                                     text(QStringLiteral("camera_init_failed")),
                                     QString::fromUtf8(e.what()));
        emit changed();
        return;
    }
    connect(scanner_.get(), &QrScanner::runningChanged, this, [this](bool running) {
        // Only the first running report after a start matters; stop reports and repeats change
        // nothing.
        if (!running || cameraReady_)
            return;
        cancelWatchdog();
        cameraReady_ = true;
        emit changed();
    });
    connect(scanner_.get(), &QrScanner::detected, this, &QrScanController::onDetect);
    connect(scanner_.get(), &QrScanner::failed, this, [this](const QString& name) {
        // The watchdog looks at errorText_ and not at scannerError_, so without this it would
        // later add a timeout message to the scanner's own error.
        cancelWatchdog();
        scannerError_ = QStringLiteral("Error: ") + name;
        emit changed();
    });
    // The preview may have been attached during the start delay, before there was a scanner.
    // attachPreview covers the opposite order.
    if (preview_)
        scanner_->setPreview(preview_);
    startCamera();
}

void QrScanController::cancelWatchdog()
{
    if (watchdog_)
        timers_.cancel(*watchdog_);
    watchdog_.reset();
}

void QrScanController::startCamera()
{
    // Resuming after a typed code can come here without a scanner, for instance when the camera
    // could not be created.
    if (!scanner_)
        return;
    errorText_.clear();
    scannerError_.clear();
    cameraReady_ = false;
    // A restart replaces the running watchdog, so the new attempt gets the full waiting time.
    cancelWatchdog();
    watchdog_ = timers_.start(kWatchdog, [this] {
        watchdog_.reset();
        // The timeout is reported only when the camera is not running and no earlier error text
        // would be overwritten.
        if (cameraReady_ || !errorText_.isEmpty())
            return;
        errorText_ = QStringLiteral("Camera initialization timed out after %1s")
                         .arg(std::chrono::duration_cast<std::chrono::seconds>(kWatchdog).count());
        emit changed();
    });
    emit changed();
    runDetached(awaitStart(this, scanner_.get(), [this](std::optional<QString> failure) {
        // A start that returns is no running camera yet (without a camera device it never
        // runs): the watchdog waits for the running report.
        if (!failure)
            return;
        cancelWatchdog();
        errorText_ = *failure;
        emit changed();
    }));
}

void QrScanController::retry()
{
    // A scanner that exists is restarted with its connections intact; creating it again is left
    // for when the factory failed.
    if (!scanner_)
        initCamera();
    else
        startCamera();
}

void QrScanController::submitTyped(const QString& typed)
{
    const QString code = typed.trimmed();
    // Surrounding spaces are dropped, and blank input or input during a running connection is
    // ignored without a message.
    if (code.isEmpty() || processing_)
        return;
    onDetect({code});
    if (!processing_)
        snackBars_.error(text(QStringLiteral("scan_code_not_invite")));
}

void QrScanController::attachPreview(QObject* videoSink)
{
    // An object that is not a QVideoSink casts to null and is not passed to the scanner.
    preview_ = qobject_cast<QVideoSink*>(videoSink);
    if (scanner_ && preview_)
        scanner_->setPreview(preview_);
}

void QrScanController::resumeScanning()
{
    // Cleared before the camera starts, since onDetect would otherwise drop the codes it finds.
    processing_ = false;
    emit changed();
    startCamera();
}

void QrScanController::onDetect(const QStringList& codes)
{
    if (processing_)
        return;
    std::optional<invite_payload::Payload> payload;
    // The first usable code wins. With an empty string, a plain text and an invite in one batch,
    // the first is skipped, the second gives no payload and the third ends the loop.
    for (const QString& raw : codes) {
        if (raw.isEmpty())
            continue;
        const QString shown = raw.size() > kLoggedCodeLength
                                  ? raw.left(kLoggedCodeLength) + QStringLiteral("...")
                                  : raw;
        log(QStringLiteral("📷 [SCAN] Barcode detected: ") + redactForLog(shown));
        payload = invite_payload::parseScannedInvite(
            raw, [this](const QString& link) { runDetached(handleShortInvite(link)); });
        // A short link gives no payload but starts handleShortInvite, which sets processing_
        // before its first await. Testing the flag keeps a second code in the same batch from
        // starting another connection.
        if (payload || processing_)
            break;
    }
    if (!payload)
        return;
    // Set before the scanner is stopped, so codes reported while it stops are ignored.
    processing_ = true;
    if (scanner_)
        scanner_->stop();
    emit changed();
    runDetached(connectFromPayload(std::move(*payload)));
}

QCoro::Task<void> QrScanController::handleShortInvite(QString raw)
{
    // Set before anything is awaited: batches arriving meanwhile are ignored.
    processing_ = true;
    if (scanner_)
        scanner_->stop();
    emit changed();
    QPointer self(this);
    auto payload = co_await invite_payload::resolveShortInvite(raw);
    if (!self)
        co_return;
    if (!payload) {
        snackBars_.error(text(QStringLiteral("connection_failed")));
        // An unresolved link must resume scanning, or processing_ would stay set and block later
        // codes.
        resumeScanning();
        co_return;
    }
    co_await connectFromPayload(std::move(*payload));
}

QCoro::Task<void> QrScanController::connectFromPayload(invite_payload::Payload payload)
{
    const invite_payload::InviteFields invite = invite_payload::readInviteFields(payload);
    // A name is required here, and its absence ends the attempt before any request is made.
    if (!invite.name) {
        snackBars_.error(text(QStringLiteral("connection_failed")));
        resumeScanning();
        co_return;
    }
    QPointer self(this);
    ApiService& api = api_;
    QString failure;
    try {
        const ApiResponse config = co_await api.getLibraryConfig();
        if (!self)
            co_return;
        // A library scanning its own code is told so and goes back to scanning, without a
        // connection request.
        if (invite_payload::isOwnInvite(invite, config.data)) {
            snackBars_.error(text(QStringLiteral("invite_self_error")));
            resumeScanning();
            co_return;
        }
        const ApiResponse reply = co_await api.connectPeer(
            invite_connection::peerConnectionOf(invite, *invite.name, invite.url));
        // Logged before the page is tested because it uses no member, so the reply is recorded
        // even if the page has closed. A missing status code appears as 0.
        log(QStringLiteral("📷 [CONNECT] Response: status=%1, data=%2")
                .arg(reply.statusCode.value_or(0))
                .arg(redactForLog(reply.data)));
        if (!self)
            co_return;
        if (const auto error =
                invite_connection::replyError(reply, QStringLiteral("unknown_error")))
            throw AppException(text(*error));
        // Hands true back as the page's result. processing_ stays set, so no further code is taken
        // up while the page closes.
        if (router_)
            router_->pop(true);
        co_return;
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    log(QStringLiteral("📷 [CONNECT] Error: ") + failure);
    if (!self)
        co_return;
    snackBars_.error(
        LabelText::join(text(LabelText::kKey), text(QStringLiteral("connection_failed")), failure));
    resumeScanning();
}

} // namespace vellumora
