#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace vellumora {

class ApiService;
class AuthService;
class HubDirectoryProvider;
class SheetHost;
class SnackBarHost;
class ViewPrompts;

// The account group of the settings page and the logout button below the groups: the local
// password (set, changed or removed in its dialog), two-factor authentication of a server, and
// the hub directory's recovery code (shown while registered, typed in to take the entry back
// otherwise).
//
// The password row and the logout button follow the local password itself, in both modes: the
// server's reply knows nothing of it in bridge mode. Over HTTP the server's account, which the
// login signs in to with the lock's password, follows the lock: a first password makes it (the
// first sign-in does when the server is out of reach), a new one is taken there before the lock
// changes, and the account goes before the lock is removed; a refusal there (an account of
// another password) leaves the lock as it was, and a first password then asks for the account's
// own. Without a lock password the two-factor switch says that one comes first and opens the
// password dialog. Password texts are copied once, wiped after the
// credential store has answered, and never logged.
class AccountSettingsController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the settings page")
    Q_PROPERTY(bool hasPassword READ hasPassword NOTIFY changed)
    Q_PROPERTY(bool httpMode READ httpMode CONSTANT)
    Q_PROPERTY(bool mfaEnabled READ mfaEnabled NOTIFY changed)
    // Follows the hub directory: the recovery row shows the code or offers to type one.
    Q_PROPERTY(bool registered READ registered NOTIFY changed)
    Q_PROPERTY(bool recoveryBusy READ recoveryBusy NOTIFY changed)
    // The password dialog: open, whether it asks for the current password, its one error text.
    Q_PROPERTY(bool passwordDialogOpen READ passwordDialogOpen NOTIFY passwordDialogChanged)
    Q_PROPERTY(bool dialogHasPassword READ dialogHasPassword NOTIFY passwordDialogChanged)
    Q_PROPERTY(QString passwordError READ passwordError NOTIFY passwordDialogChanged)
    Q_PROPERTY(bool passwordBusy READ passwordBusy NOTIFY passwordDialogChanged)
    // HTTP mode, no lock password yet, and the server keeps an account of another password: the
    // dialog asks for that password (sent as the account's current one) and offers the full
    // reset, which removes the account, for a password nobody remembers.
    Q_PROPERTY(bool serverPasswordNeeded READ serverPasswordNeeded NOTIFY passwordDialogChanged)
    // The two-factor set-up dialog: the server's secret and its otpauth address (the QR code),
    // the one error text, and whether a request is out.
    Q_PROPERTY(bool mfaDialogOpen READ mfaDialogOpen NOTIFY mfaDialogChanged)
    Q_PROPERTY(QString mfaSecret READ mfaSecret NOTIFY mfaDialogChanged)
    Q_PROPERTY(QString mfaOtpauthUrl READ mfaOtpauthUrl NOTIFY mfaDialogChanged)
    Q_PROPERTY(QString mfaError READ mfaError NOTIFY mfaDialogChanged)
    Q_PROPERTY(bool mfaBusy READ mfaBusy NOTIFY mfaDialogChanged)

public:
    static constexpr int kMinPasswordLength = 4;
    static constexpr int kLogoutDelayMs = 200;
    static constexpr int kMfaCodeLength = 6;

    struct Services
    {
        HubDirectoryProvider& directory;
        SheetHost& sheets;
        SnackBarHost& snackBars;
        // The page's dialogs (the removal confirmation).
        ViewPrompts& prompts;
        std::function<QString(const QString& key)> translate;
        bool httpMode = false;
        // The library's UUID for a recovery; none: the credential store's.
        std::function<QCoro::Task<QString>()> libraryUuid;
        std::function<void(QString text)> setClipboard;
        // Goes to a location, replacing the page (logout lands on /login).
        std::function<void(QString location)> go;
        // The server's two-factor set-up (HTTP mode); none leaves the set-up unavailable.
        ApiService* api = nullptr;
        // Loads the page again without waiting (the row then reads the server's new state).
        std::function<void()> reload;
        // Opens the page's reset choices (the way out of an account whose password is lost).
        std::function<void()> openReset;
    };
    explicit AccountSettingsController(Services services, QObject* parent = nullptr);
    ~AccountSettingsController() override;

    bool hasPassword() const { return hasPassword_; }
    bool httpMode() const { return s_.httpMode; }
    bool mfaEnabled() const { return mfaEnabled_; }
    bool registered() const;
    bool recoveryBusy() const { return recoveryBusy_; }
    bool passwordDialogOpen() const { return dialogOpen_; }
    bool dialogHasPassword() const { return dialogHasPassword_; }
    const QString& passwordError() const { return passwordError_; }
    bool passwordBusy() const { return passwordBusy_; }
    bool serverPasswordNeeded() const { return serverAccountHeld_; }
    bool mfaDialogOpen() const { return mfaOpen_; }
    const QString& mfaSecret() const { return mfaSecret_; }
    const QString& mfaOtpauthUrl() const { return mfaOtpauthUrl_; }
    const QString& mfaError() const { return mfaError_; }
    bool mfaBusy() const { return mfaBusy_; }

    // Reads whether a local password is set (the row and the logout button).
    Q_INVOKABLE void start();
    QCoro::Task<void> load();
    // The server's two-factor state from the page's current-user reply.
    void setMfaEnabled(bool enabled);

    // The recovery row: the code while registered, else the sheet that takes the entry back.
    Q_INVOKABLE void openRecovery();
    QCoro::Task<void> openRecoveryNow();

    Q_INVOKABLE void openPasswordDialog();
    QCoro::Task<void> openPasswordDialogNow();
    Q_INVOKABLE void closePasswordDialog();
    Q_INVOKABLE void savePassword(const QString& current, const QString& next,
                                  const QString& confirmation);
    QCoro::Task<void> savePasswordNow(QString current, QString next, QString confirmation);
    Q_INVOKABLE void removePassword(const QString& current);
    QCoro::Task<void> removePasswordNow(QString current);
    // The server's account of a lost password: closes the dialog for the page's reset choices.
    Q_INVOKABLE void resetInstead();

    // The two-factor switch moved on: asks the server for a secret and opens the dialog. Moving
    // it off sends nothing (the switch keeps showing the server's state).
    Q_INVOKABLE void setupMfa();
    QCoro::Task<void> setupMfaNow();
    // The typed code, trimmed, must be exactly six characters before anything is sent.
    Q_INVOKABLE void verifyMfa(const QString& code);
    QCoro::Task<void> verifyMfaNow(QString code);
    Q_INVOKABLE void closeMfaDialog();

    Q_INVOKABLE void logout();
    QCoro::Task<void> logoutNow();

signals:
    void changed();
    void passwordDialogChanged();
    void mfaDialogChanged();

private:
    QString text(const char* key) const;
    void setPasswordError(const char* key);
    void finishPasswordStep(const char* successKey);

    Services s_;
    bool hasPassword_ = false;
    bool mfaEnabled_ = false;
    bool recoveryBusy_ = false;
    bool dialogOpen_ = false;
    bool dialogHasPassword_ = false;
    bool passwordBusy_ = false;
    bool serverAccountHeld_ = false;
    bool loggingOut_ = false;
    QString passwordError_;
    bool mfaOpen_ = false;
    bool mfaBusy_ = false;
    bool mfaStarting_ = false;
    QString mfaSecret_;
    QString mfaOtpauthUrl_;
    QString mfaError_;
};

} // namespace vellumora
