#include "ui/settings/account/account_settings_controller.h"

#include "providers/hub_directory_provider.h"
#include "services/api/api_request_error.h"
#include "services/api/api_service.h"
#include "services/auth_service.h"
#include "ui/devices/recovery/recovery_code_sheets.h"
#include "ui/elements/sheets/snack_bar_host.h"
#include "ui/settings/page/confirm_destructive.h"
#include "utils/async/detached.h"
#include "utils/locale/label_text.h"

#include <QCoro/QCoroTimer>
#include <QPointer>

#include <chrono>

namespace vellumora {

namespace {

// The copy of a password field: filled with zeros before it goes (a shared buffer is detached
// first, so only this copy is touched).
void wipePasswordText(QString& text)
{
    text.fill(QChar(0));
    text.clear();
}

// The text of a JSON value, or empty.
QString mfaReplyText(const nlohmann::ordered_json& data, const char* key)
{
    if (!data.is_object())
        return {};
    const auto it = data.find(key);
    return it != data.end() && it->is_string() ? QString::fromStdString(it->get<std::string>())
                                               : QString();
}

// Why the server refused: its error text, else its status.
QString mfaRefusal(const ApiResponse& reply)
{
    const QString error = mfaReplyText(reply.data, "error");
    if (!error.isEmpty())
        return error;
    return QStringLiteral("HTTP %1").arg(reply.statusCode.value_or(0));
}

QCoro::Task<QString> storedLibraryUuid()
{
    co_return co_await AuthService().getOrCreateLibraryUuid();
}

// The name the login signs in at the server with.
QCoro::Task<QString> serverAccountName()
{
    const std::optional<QString> stored = co_await AuthService().getUsername();
    co_return stored.value_or(QStringLiteral("admin"));
}

// Over HTTP the server's account carries the lock's password (the login signs in there with it,
// and two-factor authentication guards that account): it takes `next` before the lock does.
// True when the server took it.
QCoro::Task<bool> moveServerAccount(ApiService* api, QString current, QString next)
{
    try {
        const QString name = co_await serverAccountName();
        co_await api->setServerAccount(name, next, current);
        co_return true;
    } catch (const std::exception&) {
        // Refused or out of reach: the lock keeps its password.
        co_return false;
    }
}

// A first lock password makes the server's account with it, so that two-factor authentication
// can be set up at once; with `held` (the account's own password, which the user typed) it takes
// over an account the server keeps already. False only when the server refused (it holds an
// account of another password, which the lock's password would never sign in to); a server out
// of reach leaves the account to the first sign-in.
QCoro::Task<bool> makeServerAccount(ApiService* api, QString password, std::optional<QString> held)
{
    try {
        const QString name = co_await serverAccountName();
        co_await api->setServerAccount(name, password, held);
        co_return true;
    } catch (const ApiRequestError& e) {
        co_return !e.response().has_value();
    } catch (const std::exception&) {
        co_return true;
    }
}

} // namespace

AccountSettingsController::AccountSettingsController(Services services, QObject* parent)
    : QObject(parent), s_(std::move(services))
{
    connect(&s_.directory, &HubDirectoryProvider::changed, this,
            &AccountSettingsController::changed);
}

AccountSettingsController::~AccountSettingsController() = default;

QString AccountSettingsController::text(const char* key) const
{
    const QString k = QString::fromLatin1(key);
    return s_.translate ? s_.translate(k) : k;
}

bool AccountSettingsController::registered() const
{
    return s_.directory.isRegistered();
}

void AccountSettingsController::start()
{
    runDetached(load());
}

QCoro::Task<void> AccountSettingsController::load()
{
    QPointer self(this);
    const bool set = co_await AuthService().hasPasswordSet();
    if (!self)
        co_return;
    hasPassword_ = set;
    emit changed();
}

void AccountSettingsController::setMfaEnabled(bool enabled)
{
    if (mfaEnabled_ == enabled)
        return;
    mfaEnabled_ = enabled;
    emit changed();
}

void AccountSettingsController::openRecovery()
{
    runDetached(openRecoveryNow());
}

QCoro::Task<void> AccountSettingsController::openRecoveryNow()
{
    if (recoveryBusy_)
        co_return;
    QPointer self(this);
    recoveryBusy_ = true;
    emit changed();
    SnackBarHost& snackBars = s_.snackBars;
    const std::function<QString(const QString&)> translate =
        s_.translate ? s_.translate : [](const QString& key) { return key; };
    if (registered()) {
        auto show = RecoveryCodeDisplayController::show(s_.sheets, snackBars, s_.directory,
                                                        s_.setClipboard, translate);
        co_await std::move(show);
    } else {
        HubDirectoryProvider* directory = &s_.directory;
        RecoveryCodeInputController::Deps deps{
            .libraryUuid = s_.libraryUuid ? s_.libraryUuid : storedLibraryUuid,
            .recover =
                [directory](QString uuid, QString code) {
                    return directory->recoverWithCode(std::move(uuid), std::move(code));
                },
            .translate = translate,
        };
        auto ask = RecoveryCodeInputController::ask(s_.sheets, std::move(deps));
        const bool recovered = co_await std::move(ask);
        if (self) {
            if (recovered)
                snackBars.success(text("recovery_reclaim_success"));
            else
                snackBars.error(text("recovery_reclaim_failed"));
        }
    }
    if (!self)
        co_return;
    recoveryBusy_ = false;
    emit changed();
}

void AccountSettingsController::openPasswordDialog()
{
    runDetached(openPasswordDialogNow());
}

QCoro::Task<void> AccountSettingsController::openPasswordDialogNow()
{
    if (dialogOpen_)
        co_return;
    QPointer self(this);
    const bool set = co_await AuthService().hasPasswordSet();
    if (!self)
        co_return;
    dialogHasPassword_ = set;
    serverAccountHeld_ = false;
    passwordError_.clear();
    dialogOpen_ = true;
    emit passwordDialogChanged();
}

void AccountSettingsController::closePasswordDialog()
{
    if (!dialogOpen_)
        return;
    dialogOpen_ = false;
    serverAccountHeld_ = false;
    passwordError_.clear();
    emit passwordDialogChanged();
}

void AccountSettingsController::resetInstead()
{
    closePasswordDialog();
    if (s_.openReset)
        s_.openReset();
}

void AccountSettingsController::setPasswordError(const char* key)
{
    passwordError_ = text(key);
    emit passwordDialogChanged();
}

void AccountSettingsController::finishPasswordStep(const char* successKey)
{
    passwordBusy_ = false;
    dialogOpen_ = false;
    passwordError_.clear();
    emit passwordDialogChanged();
    s_.snackBars.success(text(successKey));
    runDetached(load());
}

void AccountSettingsController::savePassword(const QString& current, const QString& next,
                                             const QString& confirmation)
{
    runDetached(savePasswordNow(current, next, confirmation));
}

QCoro::Task<void> AccountSettingsController::savePasswordNow(QString current, QString next,
                                                             QString confirmation)
{
    if (!dialogOpen_ || passwordBusy_) {
        wipePasswordText(current);
        wipePasswordText(next);
        wipePasswordText(confirmation);
        co_return;
    }
    // The length comes before the comparison: "abc" against "abd" is too short.
    const char* refusal = nullptr;
    if (next.size() < kMinPasswordLength)
        refusal = "password_too_short";
    else if (next != confirmation)
        refusal = "passwords_dont_match";
    wipePasswordText(confirmation);
    if (refusal) {
        wipePasswordText(current);
        wipePasswordText(next);
        setPasswordError(refusal);
        co_return;
    }
    QPointer self(this);
    passwordBusy_ = true;
    emit passwordDialogChanged();
    const bool hadPassword = dialogHasPassword_;
    // Only a password actually written earns a new auto-login token.
    bool written = false;
    const char* failure = "password_incorrect";
    ApiService* server = s_.httpMode ? s_.api : nullptr;
    try {
        if (hadPassword) {
            const bool matches = co_await AuthService().verifyPassword(current);
            if (matches) {
                failure = "password_change_failed";
                bool serverFollows = true;
                if (server)
                    serverFollows = co_await moveServerAccount(server, current, next);
                if (serverFollows) {
                    written = co_await AuthService().changePassword(current, next);
                    // The lock kept the old password: so does the server.
                    if (!written && server)
                        co_await moveServerAccount(server, next, current);
                }
            }
        } else {
            failure = "password_change_failed";
            bool serverFollows = true;
            if (server) {
                // Once the server said it keeps an account, the typed text is that account's
                // password; a wrong one is refused like a wrong current password.
                const bool held = serverAccountHeld_;
                std::optional<QString> heldPassword;
                if (held)
                    heldPassword = current;
                serverFollows = co_await makeServerAccount(server, next, heldPassword);
                if (!serverFollows)
                    failure = held ? "password_incorrect" : "server_account_held";
            }
            if (serverFollows) {
                co_await AuthService().savePassword(next);
                written = true;
            }
        }
        if (written)
            co_await AuthService().saveToken(AuthService::newAutoLoginToken());
    } catch (const std::exception&) {
        // The store's message may quote what it was given: none of it is shown or logged.
        written = false;
        failure = "password_change_failed";
    }
    wipePasswordText(current);
    wipePasswordText(next);
    if (!self)
        co_return;
    if (!written) {
        passwordBusy_ = false;
        if (std::string_view(failure) == "server_account_held")
            serverAccountHeld_ = true;
        setPasswordError(failure);
        co_return;
    }
    finishPasswordStep("password_changed_success");
}

void AccountSettingsController::removePassword(const QString& current)
{
    runDetached(removePasswordNow(current));
}

QCoro::Task<void> AccountSettingsController::removePasswordNow(QString current)
{
    if (!dialogOpen_ || passwordBusy_ || !dialogHasPassword_) {
        wipePasswordText(current);
        co_return;
    }
    if (current.isEmpty()) {
        setPasswordError("password_required");
        co_return;
    }
    QPointer self(this);
    passwordBusy_ = true;
    emit passwordDialogChanged();
    bool matches = false;
    try {
        matches = co_await AuthService().verifyPassword(current);
    } catch (const std::exception&) {
        matches = false;
    }
    if (!self) {
        wipePasswordText(current);
        co_return;
    }
    if (!matches) {
        wipePasswordText(current);
        passwordBusy_ = false;
        setPasswordError("password_incorrect");
        co_return;
    }
    const bool confirmed = co_await confirmDestructiveAction(
        s_.prompts, QStringLiteral("remove_password"), QStringLiteral("remove_password_confirm"),
        QStringLiteral("remove_password"));
    if (!self || !confirmed) {
        wipePasswordText(current);
        if (self) {
            passwordBusy_ = false;
            emit passwordDialogChanged();
        }
        co_return;
    }
    bool removed = false;
    try {
        // Without the lock nobody signs in at the server: its account and two-factor
        // authentication go first, and only with the same password.
        if (s_.httpMode && s_.api)
            co_await s_.api->removeServerAccount(current);
        removed = co_await AuthService().removePassword(current);
    } catch (const std::exception&) {
        removed = false;
    }
    wipePasswordText(current);
    if (!self)
        co_return;
    if (!removed) {
        passwordBusy_ = false;
        setPasswordError("password_change_failed");
        co_return;
    }
    finishPasswordStep("password_removed_success");
}

// ---- two-factor authentication ------------------------------------------------------------

void AccountSettingsController::setupMfa()
{
    runDetached(setupMfaNow());
}

QCoro::Task<void> AccountSettingsController::setupMfaNow()
{
    if (!s_.httpMode || !s_.api || mfaOpen_ || mfaStarting_)
        co_return;
    QPointer self(this);
    // Two-factor authentication guards the account the lock's password signs in to: without a
    // lock password there is none, so the password comes first.
    mfaStarting_ = true;
    const bool locked = co_await AuthService().hasPasswordSet();
    if (!self)
        co_return;
    mfaStarting_ = false;
    if (!locked) {
        hasPassword_ = false;
        emit changed();
        s_.snackBars.info(text("mfa_needs_password"));
        co_await openPasswordDialogNow();
        co_return;
    }
    mfaStarting_ = true;
    SnackBarHost& snackBars = s_.snackBars;
    const QString failedText = text("error_initializing_mfa");
    const QString labelWithValue = text(LabelText::kKey);
    QString secret;
    QString url;
    QString error;
    try {
        const ApiResponse reply = co_await s_.api->setup2Fa();
        if (reply.isSuccess()) {
            secret = mfaReplyText(reply.data, "secret");
            url = mfaReplyText(reply.data, "otpauth_url");
        } else {
            error = mfaRefusal(reply);
        }
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
    }
    if (!self)
        co_return;
    mfaStarting_ = false;
    if (!error.isEmpty()) {
        // Only the server's refusal is shown: the reply's secret never reaches a message.
        snackBars.error(LabelText::join(labelWithValue, failedText, error));
        co_return;
    }
    mfaSecret_ = secret;
    mfaOtpauthUrl_ = url;
    mfaError_.clear();
    mfaOpen_ = true;
    emit mfaDialogChanged();
}

void AccountSettingsController::verifyMfa(const QString& code)
{
    runDetached(verifyMfaNow(code));
}

QCoro::Task<void> AccountSettingsController::verifyMfaNow(QString code)
{
    if (!mfaOpen_ || mfaBusy_ || !s_.api)
        co_return;
    mfaError_.clear();
    const QString trimmed = code.trimmed();
    if (trimmed.size() != kMfaCodeLength) {
        mfaError_ = text("invalid_code");
        emit mfaDialogChanged();
        co_return;
    }
    QPointer self(this);
    mfaBusy_ = true;
    emit mfaDialogChanged();
    bool enabled = false;
    try {
        // A reply that carried no secret cannot be confirmed.
        if (!mfaSecret_.isEmpty()) {
            const ApiResponse reply = co_await s_.api->verify2Fa(mfaSecret_, trimmed);
            enabled = reply.isSuccess();
        }
    } catch (const std::exception&) {
        enabled = false;
    }
    if (!self)
        co_return;
    mfaBusy_ = false;
    if (!enabled) {
        mfaError_ = text("verification_failed");
        emit mfaDialogChanged();
        co_return;
    }
    closeMfaDialog();
    if (s_.reload)
        s_.reload();
    s_.snackBars.success(text("mfa_enabled_success"));
}

void AccountSettingsController::closeMfaDialog()
{
    if (!mfaOpen_)
        return;
    mfaOpen_ = false;
    wipePasswordText(mfaSecret_);
    wipePasswordText(mfaOtpauthUrl_);
    mfaError_.clear();
    emit mfaDialogChanged();
}

void AccountSettingsController::logout()
{
    runDetached(logoutNow());
}

QCoro::Task<void> AccountSettingsController::logoutNow()
{
    if (loggingOut_)
        co_return;
    loggingOut_ = true;
    QPointer self(this);
    co_await QCoro::sleepFor(std::chrono::milliseconds(kLogoutDelayMs));
    co_await AuthService().logout();
    if (!self)
        co_return;
    loggingOut_ = false;
    if (s_.go)
        s_.go(QStringLiteral("/login"));
}

} // namespace vellumora
