#pragma once

#include "services/auth_service.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace vellumora {

class PreferenceStore;
class ThemeProvider;

// The router's global redirect: invite links, the first-run set-up, the automatic login and the
// local lock password.
//
// The gate fails closed: while a local password is set only a session written by the local login
// of this run passes (the application asks for the password at every start), and when the
// credential store cannot tell whether a password is set, the user stays on the login page with the
// store's error (storeError) until a retry succeeds.
class LoginGate : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The gate is made by the application root")
    Q_PROPERTY(QString storeError READ storeError NOTIFY storeErrorChanged)

public:
    using DeviceName = std::function<QCoro::Task<std::optional<QString>>()>;

    LoginGate(ThemeProvider& settings, PreferenceStore& prefs, DeviceName deviceName,
              QObject* parent = nullptr);

    // The location to go to instead of `location`, or none to stay.
    QCoro::Task<std::optional<QString>> redirect(QUrl location);

    // The credential store's failure that keeps the user on the login page; empty when none.
    const QString& storeError() const { return storeError_; }

    // A new automatic-login session for "admin".
    static QCoro::Task<void> autoLogin(AuthService auth);

signals:
    void storeErrorChanged();

private:
    void setStoreError(QString error);

    ThemeProvider& settings_;
    PreferenceStore& prefs_;
    DeviceName deviceName_;
    AuthService auth_;
    QString storeError_;
    // The session the store held when this run first read it behind the lock: an earlier run's,
    // which never opens the library again.
    bool storeSeen_ = false;
    QString earlierSession_;
};

} // namespace vellumora
