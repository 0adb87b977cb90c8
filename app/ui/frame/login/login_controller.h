#pragma once

#include "services/auth_service.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace vellumora {

class ApiService;
class AppRouter;
class LoginGate;
class ThemeProvider;

// The login page. With a local lock password set (or whenever the client works through the
// core) only the password is asked and checked against the stored verifier; otherwise the
// configured server is asked, with a second step for a two-factor code. Over HTTP a password that
// passed the lock also signs in at the server, which holds the account two-factor
// authentication guards: the first such sign-in makes that account, and its code step follows
// when it is on. The code step can be left for the first step again. A credential store that
// cannot be read shows its error and a retry, and never logs anybody in.
class LoginController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the router")
    Q_PROPERTY(bool localPasswordMode READ localPasswordMode NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool mfaRequired READ mfaRequired NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(QString mfaError READ mfaError NOTIFY changed)
    Q_PROPERTY(QString storeError READ storeError NOTIFY changed)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    Q_PROPERTY(QString version READ version CONSTANT)
    Q_PROPERTY(QString serverUrl READ serverUrl NOTIFY changed)
    Q_PROPERTY(QString serverError READ serverError NOTIFY changed)

public:
    static constexpr const char* kVersion = "v0.5.0-alpha.2+2";

    LoginController(ThemeProvider& settings, ApiService& api, LoginGate& gate, AppRouter& router,
                    QObject* parent = nullptr);

    bool localPasswordMode() const { return localPasswordMode_; }
    bool loading() const { return loading_; }
    bool mfaRequired() const { return mfaRequired_; }
    const QString& error() const { return error_; }
    const QString& mfaError() const { return mfaError_; }
    QString storeError() const;
    QString subtitle() const;
    QString version() const { return QString::fromLatin1(kVersion); }
    QString serverUrl() const;
    const QString& serverError() const { return serverError_; }

    // Decides the mode once (the page calls it when it opens).
    QCoro::Task<void> checkLocalPassword();
    QCoro::Task<void> login(QString username, QString password);
    QCoro::Task<void> verifyMfa(QString code);
    // The server sheet's save: logs out first, then takes the address when it is empty or an
    // http(s) address with a host; true when taken.
    QCoro::Task<bool> changeServer(QString url);

    Q_INVOKABLE void start();
    Q_INVOKABLE void submit(const QString& username, const QString& password);
    Q_INVOKABLE void submitMfa(const QString& code);
    Q_INVOKABLE void cancelMfa();
    // Asks the credential store again (the router re-runs the gate).
    Q_INVOKABLE void retry();
    Q_INVOKABLE void saveServer(const QString& url);
    // Leaves for the library, where the start-up rules of the router apply.
    Q_INVOKABLE void newServerSetup();

signals:
    // The sheet closes and shows `notice`.
    void serverChanged(const QString& notice);

    void changed();

private:
    QCoro::Task<void> loginLocal(QString password);
    // True once the server took the lock's password; false after it asked for the code step or
    // refused (the error is set).
    QCoro::Task<bool> signInAtServer(QString username, QString password);
    QCoro::Task<void> onLoginSuccess(QString token, QString username);
    // Remembers what the code step sends again and shows it.
    void askForCode(const QString& username, const QString& password);
    QString text(const char* key) const;
    void set(bool loading, QString error);

    ThemeProvider& settings_;
    ApiService& api_;
    QPointer<LoginGate> gate_;
    QPointer<AppRouter> router_;
    AuthService auth_;
    bool localPasswordMode_ = false;
    bool loading_ = false;
    bool mfaRequired_ = false;
    QString error_;
    QString mfaError_;
    QString serverError_;
    QString mfaUsername_;
    QString mfaPassword_;
};

} // namespace vellumora
