#pragma once

#include "services/auth_service.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <coroutine>
#include <functional>
#include <memory>

namespace vellumora {

class BackupSchedulerService;
class SheetHost;
class SnackBarHost;
class ThemeProvider;

struct AutoBackupActivationDeps
{
    AuthService auth;
    BackupSchedulerService& scheduler;
    const ThemeProvider& settings;
    SnackBarHost& snackBars;
    std::function<void(QString text)> setClipboard;
};

// Why a passphrase for the automatic backups is refused, as a text key ("" when it is not):
// shorter than 8 UTF-16 units, or not the same as its confirmation (nothing is trimmed).
QString autoBackupPassphraseProblem(const QString& passphrase, const QString& confirmation);

// The sheet that switches the automatic backups on: with the hub recovery code (shown so that
// the user can write it down) or a passphrase typed twice, stored in the credential store. Only
// its buttons close it; it answers true once the backups are on.
class AutoBackupActivationController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the archive sheet")
    Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
    Q_PROPERTY(QString mode READ mode NOTIFY changed)
    Q_PROPERTY(bool hasRecoveryCode READ hasRecoveryCode NOTIFY changed)
    // The code as the box shows it (groups of four); the copy takes the stored form.
    Q_PROPERTY(QString recoveryCodeShown READ recoveryCodeShown NOTIFY changed)
    Q_PROPERTY(bool canActivate READ canActivate NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString problem READ problem NOTIFY changed)
    Q_PROPERTY(QString failure READ failure NOTIFY changed)
    Q_PROPERTY(QString passphraseAdvice READ passphraseAdvice NOTIFY changed)

public:
    static constexpr int kMinPassphraseLength = 8;

    // `close` closes the sheet; the controller goes with it.
    AutoBackupActivationController(AutoBackupActivationDeps deps, std::function<void()> close,
                                   QObject* parent = nullptr);
    // A sheet closed without an activation answers false.
    ~AutoBackupActivationController() override;

    // Opens the sheet over the one showing; completes with true once the backups were
    // switched on, false when it closed any other way.
    static QCoro::Task<bool> ask(SheetHost& sheets, AutoBackupActivationDeps deps);

    bool loaded() const { return loaded_; }
    const QString& mode() const { return mode_; }
    bool hasRecoveryCode() const { return !recoveryCode_.isEmpty(); }
    QString recoveryCodeShown() const;
    bool canActivate() const;
    bool busy() const { return busy_; }
    QString problem() const;
    const QString& failure() const { return failure_; }
    QString passphraseAdvice() const;

    Q_INVOKABLE void chooseMode(const QString& mode);
    Q_INVOKABLE void copyRecoveryCode();
    // The passphrase fields' texts, taken once (the view clears them when the sheet closes).
    Q_INVOKABLE void activate(const QString& passphrase, const QString& confirmation);
    Q_INVOKABLE void cancel();

    QCoro::Task<void> loadRecoveryCode();
    QCoro::Task<void> activateWith(QString passphrase, QString confirmation);

    struct State
    {
        bool activated = false;
        bool done = false;
        std::coroutine_handle<> waiter;
    };
    const std::shared_ptr<State>& state() const { return state_; }

signals:
    void changed();

private:
    void finish(bool activated, bool closeSheet = true);
    QString text(const QString& key) const;

    AutoBackupActivationDeps d_;
    std::function<void()> close_;
    std::shared_ptr<State> state_;
    QString recoveryCode_;
    bool loaded_ = false;
    QString mode_ = QStringLiteral("recovery_code");
    bool busy_ = false;
    QString problemKey_;
    QString failure_;
};

} // namespace vellumora
