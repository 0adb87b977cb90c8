/*
 * Drives sign-in, either by checking the local password or by asking the server, and reports
 * loading, errors and the two-factor step through changed(). Entry points such as submit() start
 * coroutines detached and return at once. A plain server sign-in stores the server's token and
 * user context, while local mode stores a newly made local session token; both end by sending the
 * router to /books. A two-factor request parks the credentials until a code is accepted or the
 * step is cancelled. The page may close during a wait, so the coroutines check a QPointer to the
 * controller before using its members again.
 */
#include "ui/frame/login/login_controller.h"

#include "providers/theme_provider.h"
#include "services/api/api_request_error.h"
#include "services/api/api_service.h"
#include "services/translation_service.h"
#include "ui/frame/login/login_gate.h"
#include "ui/frame/routing/app_router.h"
#include "utils/async/detached.h"
#include "utils/locale/label_text.h"

#include <QDebug>
#include <QUrl>

namespace vellumora {

namespace {

// The server's answer that the password was right and the two-factor code comes next.
bool isTwoFactorRequest(const ApiRequestError& e)
{
    // The error may carry no response, and value() throws on JSON that is not an object, so both
    // are tested before the field is read.
    const auto& response = e.response();
    return response && response->statusCode == 403 && response->data.is_object() &&
           response->data.value("error", std::string()) == "mfa_required";
}

// The server's answer that it holds no account at all (not that the password was wrong).
bool serverHasNoAccount(const ApiRequestError& e)
{
    // Matched by prefix, so any text after "No local account" still counts; a 401 with another
    // message is an ordinary failed login.
    const auto& response = e.response();
    return response && response->statusCode == 401 && response->data.is_object() &&
           response->data.value("error", std::string()).starts_with("No local account");
}

void wipeLoginText(QString& text)
{
    text.fill(QChar(0));
    text.clear();
}

// The local session that opens the locked library, written whole even when the page closes
// meanwhile; then the library, while the router is there.
QCoro::Task<void> openLocalSession(AuthService auth, QPointer<AppRouter> router, QString username)
{
    // Token and username are stored before the navigation, because the router's redirect judges
    // the stored session. The arguments are taken by value, so this coroutine depends on nothing
    // the login page owns.
    co_await auth.saveToken(AuthService::newLocalSessionToken());
    co_await auth.saveUsername(username);
    if (router)
        co_await router->go(QStringLiteral("/books"));
}

} // namespace

LoginController::LoginController(ThemeProvider& settings, ApiService& api, LoginGate& gate,
                                 AppRouter& router, QObject* parent)
    : QObject(parent), settings_(settings), api_(api), gate_(&gate), router_(&router)
{
    // Working through the core there is no server to sign in to: only the local form is shown.
    localPasswordMode_ = api_.useFfi();
    // storeError() reads straight from the gate, so the gate's signal is passed on to make the
    // page read it again.
    connect(&gate, &LoginGate::storeErrorChanged, this, &LoginController::changed);
}

QString LoginController::text(const char* key) const
{
    return TranslationService::translate(settings_.locale(), QString::fromLatin1(key));
}

// Gives a translated heading with the gate's own message on the next line, or an empty string when
// the gate is gone or has no error.
QString LoginController::storeError() const
{
    if (!gate_ || gate_->storeError().isEmpty())
        return {};
    return TranslationService::translate(settings_.locale(), QStringLiteral("login_store_error")) +
           '\n' + gate_->storeError();
}

QString LoginController::subtitle() const
{
    return localPasswordMode_
               ? TranslationService::translate(settings_.locale(),
                                               QStringLiteral("login_local_password_subtitle"))
               : TranslationService::translate(settings_.locale(),
                                               QStringLiteral("login_subtitle"));
}

// Replaces both values at once: set(true, {}) starts an attempt and drops the previous error,
// set(false, {}) returns to an idle form.
void LoginController::set(bool loading, QString error)
{
    loading_ = loading;
    error_ = std::move(error);
    emit changed();
}

// Can only switch the page to the local form, never back to the server form.
QCoro::Task<void> LoginController::checkLocalPassword()
{
    QPointer self(this);
    try {
        const bool passwordSet = co_await auth_.hasPasswordSet();
        if (!self)
            co_return;
        // A set password always asks for the local form, also when working over HTTP: the
        // router accepts only the local login's session while a password is set.
        if (passwordSet && !localPasswordMode_) {
            localPasswordMode_ = true;
            emit changed();
        }
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        // When the store cannot tell whether a password is set, the page behaves as if one were
        // and shows the reason.
        localPasswordMode_ = true;
        set(false, QString::fromStdString(e.what()));
    }
}

// The strings are taken by value because the coroutine goes on after its caller has returned. In
// local mode the username is ignored and loginLocal() finds the stored one.
QCoro::Task<void> LoginController::login(QString username, QString password)
{
    if (localPasswordMode_) {
        co_await loginLocal(std::move(password));
        co_return;
    }
    if (username.isEmpty() || password.isEmpty()) {
        set(false, text("fill_all_fields"));
        co_return;
    }
    set(true, {});
    QPointer self(this);
    try {
        const ApiResponse reply = co_await api_.login(username, password);
        if (!self)
            co_return;
        if (reply.hasStatus(200)) {
            const auto token = reply.data.is_object() && reply.data.contains("token") &&
                                       reply.data["token"].is_string()
                                   ? QString::fromStdString(reply.data["token"].get<std::string>())
                                   : QString();
            co_await onLoginSuccess(token, username);
            co_return;
        }
        set(false, text("invalid_credentials"));
    } catch (const ApiRequestError& e) {
        if (!self)
            co_return;
        const auto& response = e.response();
        // The request for a code arrives as a 403 exception, not as a reply, so the two-factor
        // step begins here and is not shown as a failed login.
        if (isTwoFactorRequest(e)) {
            askForCode(username, password);
            co_return;
        }
        set(false, LabelText::join(text(LabelText::kKey), text("login_failed"), e.message()));
    } catch (const std::exception& e) {
        if (self)
            set(false, LabelText::join(text(LabelText::kKey), text("login_failed"),
                                       QString::fromStdString(e.what())));
    }
}

// The password is checked against the local store first. Over HTTP the same password must then
// also pass at the server, and only after that is the local session written.
QCoro::Task<void> LoginController::loginLocal(QString password)
{
    if (password.isEmpty()) {
        set(false, text("password_required"));
        co_return;
    }
    set(true, {});
    QPointer self(this);
    // The session is written whole even when the page closes meanwhile.
    AuthService auth = auth_;
    try {
        const bool correct = co_await auth.verifyPassword(password);
        if (!self)
            co_return;
        if (!correct) {
            set(false, text("password_incorrect"));
            co_return;
        }
        const std::optional<QString> stored = co_await auth.getUsername();
        // With no username stored, "admin" is used for both the server sign-in and the session.
        const QString username = stored.value_or(QStringLiteral("admin"));
        if (!self)
            co_return;
        if (!api_.useFfi()) {
            const bool signedIn = co_await signInAtServer(username, password);
            // On false there is nothing to add: signInAtServer() has already set the error or
            // opened the two-factor step.
            if (!signedIn || !self)
                co_return;
        }
        co_await openLocalSession(auth, router_, username);
    } catch (const std::exception& e) {
        // The store failed: say so and stop loading; nobody is logged in.
        if (self)
            set(false, text("login_store_error") + '\n' + QString::fromStdString(e.what()));
    }
}

// Returns true only after a 200 reply. The server's token is not read, because the caller opens
// the library with a local session.
QCoro::Task<bool> LoginController::signInAtServer(QString username, QString password)
{
    QPointer self(this);
    // Runs at most twice. For example, a first login answered 401 "No local account" sets made and
    // creates the account, and the second login answers 200 and returns true. If the second is
    // refused in the same way, made is already set and the error is shown, so the loop cannot go
    // on creating accounts.
    for (bool made = false;;) {
        try {
            const ApiResponse reply = co_await api_.login(username, password);
            if (!self)
                co_return false;
            if (reply.hasStatus(200))
                co_return true;
            set(false, text("invalid_credentials"));
            co_return false;
        } catch (const ApiRequestError& e) {
            if (!self)
                co_return false;
            if (isTwoFactorRequest(e)) {
                askForCode(username, password);
                co_return false;
            }
            if (made || !serverHasNoAccount(e)) {
                set(false,
                    LabelText::join(text(LabelText::kKey), text("login_failed"), e.message()));
                co_return false;
            }
        }
        // The server has no account yet: this sign-in makes it, with the password the lock has
        // just taken, and signs in again.
        made = true;
        try {
            co_await api_.setServerAccount(username, password, std::nullopt);
        } catch (const ApiRequestError& e) {
            if (self)
                set(false,
                    LabelText::join(text(LabelText::kKey), text("login_failed"), e.message()));
            co_return false;
        }
        if (!self)
            co_return false;
    }
}

// Keeps both credentials because loginMfa() needs them again together with the code. The closing
// set() emits changed() once for all the fields.
void LoginController::askForCode(const QString& username, const QString& password)
{
    mfaUsername_ = username;
    mfaPassword_ = password;
    mfaRequired_ = true;
    mfaError_.clear();
    set(false, {});
}

// A wrong code or a failed request leaves mfaRequired_ and the credentials in place, so another
// code can be tried without signing in again.
QCoro::Task<void> LoginController::verifyMfa(QString code)
{
    mfaError_.clear();
    emit changed();
    // Trimmed before the length test, so a pasted " 123456 " counts as six characters. Only the
    // length is checked here; whether they are digits is left to the server.
    code = code.trimmed();
    if (code.size() != 6) {
        mfaError_ = text("mfa_invalid_code_length");
        emit changed();
        co_return;
    }
    QPointer self(this);
    try {
        const ApiResponse reply = co_await api_.loginMfa(mfaUsername_, mfaPassword_, code);
        if (!self)
            co_return;
        if (reply.hasStatus(200)) {
            mfaRequired_ = false;
            wipeLoginText(mfaPassword_);
            emit changed();
            // Behind the lock only the local session opens the library.
            if (localPasswordMode_) {
                runDetached(openLocalSession(auth_, router_, mfaUsername_));
                co_return;
            }
            const QString token =
                reply.data.is_object() && reply.data.contains("token") &&
                        reply.data["token"].is_string()
                    ? QString::fromStdString(reply.data["token"].get<std::string>())
                    : QString();
            runDetached(onLoginSuccess(token, mfaUsername_));
            co_return;
        }
        mfaError_ = text("mfa_invalid_code");
    } catch (const std::exception&) {
        if (!self)
            co_return;
        mfaError_ = text("mfa_verification_failed");
    }
    emit changed();
}

QCoro::Task<void> LoginController::onLoginSuccess(QString token, QString username)
{
    QPointer self(this);
    // The session and its user context are stored even when the page closes meanwhile.
    AuthService auth = auth_;
    // Taken before the first wait, since api_ cannot be reached through this once the page has
    // closed. The service itself must outlive the coroutine.
    ApiService& api = api_;
    co_await auth.saveToken(token);
    co_await auth.saveUsername(username);
    // The user context is optional: a failed request is only logged and the navigation still
    // follows. Each id is stored on its own, so one that is absent or not an integer does not hold
    // back the other.
    try {
        const ApiResponse me = co_await api.getMe();
        if (me.hasStatus(200) && me.data.is_object()) {
            if (me.data.contains("user_id") && me.data["user_id"].is_number_integer())
                co_await auth.saveUserId(me.data["user_id"].get<qint64>());
            if (me.data.contains("library_id") && me.data["library_id"].is_number_integer())
                co_await auth.saveLibraryId(me.data["library_id"].get<qint64>());
        }
    } catch (const std::exception& e) {
        qDebug().noquote() << "Failed to fetch user context: " + QString::fromStdString(e.what());
    }
    if (self && router_)
        co_await router_->go(QStringLiteral("/books"));
}

QString LoginController::serverUrl() const
{
    return api_.baseUrl();
}

// Returns true only once the new address is in use. If logging out fails, the old server stays and
// the reason goes to serverError_.
QCoro::Task<bool> LoginController::changeServer(QString url)
{
    QPointer self(this);
    serverError_.clear();
    try {
        co_await auth_.logout();
    } catch (const std::exception& e) {
        if (self) {
            serverError_ = QString::fromStdString(e.what());
            emit changed();
        }
        co_return false;
    }
    if (!self)
        co_return false;
    // An empty address is accepted as it is. Any other needs an http or https scheme and a host,
    // so "localhost:8000" is refused: "localhost" is parsed as the scheme and no host remains.
    const QUrl parsed(url, QUrl::StrictMode);
    const bool acceptable =
        url.isEmpty() ||
        (parsed.isValid() && !parsed.host().isEmpty() &&
         (parsed.scheme() == QLatin1String("http") || parsed.scheme() == QLatin1String("https")));
    if (!acceptable) {
        serverError_ = text("server_url_invalid");
        emit changed();
        co_return false;
    }
    api_.setBaseUrl(url);
    // changed() comes after setBaseUrl(), so a listener that reads serverUrl() gets the new
    // address.
    emit changed();
    emit serverChanged(text("server_changed") + ' ' + url);
    co_return true;
}

void LoginController::saveServer(const QString& url)
{
    runDetached(changeServer(url));
}

void LoginController::newServerSetup()
{
    if (router_)
        router_->navigate(QStringLiteral("/books"));
}

// Until this check finishes, the form shown is the one the constructor chose from useFfi().
void LoginController::start()
{
    runDetached(checkLocalPassword());
}

void LoginController::submit(const QString& username, const QString& password)
{
    runDetached(login(username, password));
}

void LoginController::submitMfa(const QString& code)
{
    runDetached(verifyMfa(code));
}

// Leaves the two-factor step for the form, clearing the kept password and both error texts.
void LoginController::cancelMfa()
{
    mfaRequired_ = false;
    wipeLoginText(mfaPassword_);
    mfaError_.clear();
    set(false, {});
}

// refresh() runs the router's redirects again, which lets the page be left once the store can be
// read. The page's own error is cleared first only while the gate reports a store error.
void LoginController::retry()
{
    if (gate_ && !gate_->storeError().isEmpty())
        set(false, {});
    if (router_)
        router_->refresh();
}

} // namespace vellumora
