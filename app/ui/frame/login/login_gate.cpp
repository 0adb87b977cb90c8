/*
 * Decides, for a location about to be opened, whether the router stays there or goes somewhere
 * else. Invite links are settled first, before the settings or the credential store are read.
 * After that come first-run set-up, the lock password and the session, and last the onboarding
 * tour. The router asks again about each target it is given, so a decision here may lean on the
 * next pass. The catch block tells a store failure that might hide a password from one where none
 * is known to be set, and only the second leads to an automatic login.
 */
#include "ui/frame/login/login_gate.h"

#include "providers/theme_provider.h"
#include "services/preference_store.h"
#include "services/wizard_service.h"
#include "utils/error_text.h"

#include <QDebug>
#include <QUrlQuery>

namespace vellumora {

namespace {

// Encodes the whole value so that it stays one query item: "a+b=" becomes "/invite?d=a%2Bb%3D",
// and a "&" in it cannot start another item.
QString inviteTarget(const QString& d)
{
    return QStringLiteral("/invite?d=") + QString::fromLatin1(QUrl::toPercentEncoding(d));
}

using vellumora::error_text::errorText;

} // namespace

LoginGate::LoginGate(ThemeProvider& settings, PreferenceStore& prefs, DeviceName deviceName,
                     QObject* parent)
    : QObject(parent), settings_(settings), prefs_(prefs), deviceName_(std::move(deviceName))
{
}

QCoro::Task<void> LoginGate::autoLogin(AuthService auth)
{
    // The name goes in before the token, so a failed first write throws before any new session
    // exists.
    co_await auth.saveUsername(QStringLiteral("admin"));
    co_await auth.saveToken(AuthService::newAutoLoginToken());
}

void LoginGate::setStoreError(QString error)
{
    // An unchanged error emits nothing, so repeated redirects with the same failure do not notify
    // the page again.
    if (error == storeError_)
        return;
    storeError_ = std::move(error);
    emit storeErrorChanged();
}

QCoro::Task<std::optional<QString>> LoginGate::redirect(QUrl location)
{
    const QUrlQuery query(location);
    const bool hasD = query.hasQueryItem(QStringLiteral("d"));
    const QString d = query.queryItemValue(QStringLiteral("d"), QUrl::FullyDecoded);

    if (location.scheme() == QLatin1String("vellumora") &&
        location.host() == QLatin1String("invite")) {
        qDebug().noquote() << "Deep link: custom-scheme invite intercepted, d " +
                                  QString(hasD ? "present" : "missing");
        co_return hasD ? inviteTarget(d) : QStringLiteral("/books");
    }
    const QString path = location.path();
    if (path.isEmpty() && hasD)
        co_return inviteTarget(d);
    // The targets made above come back through this function on the router's next pass; staying
    // here ends that round.
    if (path == QLatin1String("/invite"))
        co_return std::nullopt;

    // Answers "stay" when the login page is already open, whatever its query, and the given target
    // otherwise.
    const auto loginOr = [&path](QString elsewhere) -> std::optional<QString> {
        if (path == QLatin1String("/login"))
            return std::nullopt;
        return elsewhere;
    };

    // Both flags live outside the try block because the handler needs to know how far the checks
    // got before the failure.
    bool passwordKnown = false;
    bool passwordSet = false;
    try {
        if (!settings_.isSetupComplete()) {
            co_await settings_.initializeDefaults();
            if (!settings_.libraryNameCustomized()) {
                // A failure here is only logged. The library then does without the device's name,
                // and set-up still goes on to the automatic login.
                try {
                    std::optional<QString> device;
                    if (deviceName_)
                        device = co_await deviceName_();
                    if (device && !device->isEmpty())
                        co_await settings_.setLibraryName(
                            settings_.buildDefaultLibraryName(*device));
                } catch (const std::exception& e) {
                    qDebug().noquote() << "Redirect device name fallback: " + errorText(e);
                }
            }
            co_await autoLogin(auth_);
            qDebug().noquote() << "✅ Redirect: auto-initialized and logged in";
        }

        passwordSet = co_await auth_.hasPasswordSet();
        passwordKnown = true;
        const bool loggedIn = co_await auth_.isLoggedIn();

        if (passwordSet) {
            // Only the local login's session opens a locked library, and only for the run that
            // wrote it: an automatic or a server session, or the one the store held when this
            // run first looked (an earlier run's), is ended.
            const auto token = co_await auth_.getToken();
            // The token is recorded once, at the first look behind the lock. If the store holds T
            // then, T is refused for the rest of the run; a local login that writes U passes,
            // since U has the local prefix and differs from T.
            if (!storeSeen_) {
                storeSeen_ = true;
                earlierSession_ = token.value_or(QString());
            }
            const bool localSession =
                token && token->startsWith(QLatin1String(AuthService::kLocalSessionTokenPrefix)) &&
                *token != earlierSession_;
            if (!localSession) {
                if (loggedIn)
                    co_await auth_.logout();
                // The store has answered, so an error left from an earlier attempt is cleared even
                // though the user still has to log in.
                setStoreError({});
                co_return loginOr(QStringLiteral("/login"));
            }
        } else if (!loggedIn) {
            co_await autoLogin(auth_);
            qDebug().noquote() << "✅ Redirect: auto-logged in (no password set)";
        }
        setStoreError({});

        // A valid session has no use for the login page. The tour check below is not skipped,
        // because "/books" comes through here again as a location of its own.
        if (path == QLatin1String("/login"))
            co_return QStringLiteral("/books");
        if (path == QLatin1String("/books")) {
            const bool tourSeen = co_await WizardService::hasSeenOnboardingTour(prefs_);
            if (!tourSeen)
                co_return QStringLiteral("/onboarding");
        }
        co_return std::nullopt;
    } catch (const std::exception& e) {
        const QString error = errorText(e);
        // If hasPasswordSet() throws, passwordKnown is still false; if getToken() throws behind a
        // lock, passwordSet is true. Both end on the login page. With no password, a failing
        // isLoggedIn() falls through to the recovery login.
        if (!passwordKnown || passwordSet) {
            // A password may be set: never let a store failure open the library.
            qDebug().noquote() << "⚠️ Redirect: secure storage error (" + error +
                                      "), staying on the login page";
            setStoreError(error);
            co_return loginOr(QStringLiteral("/login"));
        }
        qDebug().noquote() << "⚠️ Redirect: secure storage error (" + error +
                                  "), performing auto-login";
    }
    // Known to have no password: the store failed later; a recovery login keeps the user going.
    try {
        // This runs after the handler because co_await is not allowed inside one.
        co_await autoLogin(auth_);
        qDebug().noquote() << "✅ Redirect: recovery auto-login succeeded";
    } catch (const std::exception& e) {
        qDebug().noquote() << "⚠️ Redirect: recovery auto-login also failed (" + errorText(e) +
                                  ")";
    }
    // When the location is already "/books" the router takes this as "stay", so a store that keeps
    // failing does not cause a redirect loop.
    co_return loginOr(QStringLiteral("/books"));
}

} // namespace vellumora
