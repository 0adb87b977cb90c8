/*
 * Checks an address and passes it to the desktop's URL handler only when it qualifies. Text
 * becomes a QUrl first, so both launch() overloads end in the same check before the virtual
 * openChecked().
 */
#include "platform/url_launcher.h"

#include <QDebug>
#include <QDesktopServices>

namespace vellumora {

namespace {

std::unique_ptr<UrlLauncher>& launcherReplacement()
{
    static std::unique_ptr<UrlLauncher> instance;
    return instance;
}

// Strict mode yields an invalid QUrl instead of repairing the text, and isLaunchable() then
// refuses it.
QUrl parsed(const QString& address)
{
    return QUrl(address.trimmed(), QUrl::StrictMode);
}

void logRefused(const QUrl& url)
{
    // Scheme and host only: the rest of an address may carry tokens.
    qDebug().noquote() << QStringLiteral("🚫 URL launcher: refused an address (scheme \"%1\", "
                                         "host \"%2\")")
                              .arg(url.scheme(), url.host());
}

} // namespace

bool UrlLauncher::isLaunchable(const QUrl& url)
{
    // A bare "example.com" has no scheme, so it counts as relative and is refused here.
    if (!url.isValid() || url.isRelative())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return false;
    return !url.host().isEmpty();
}

bool UrlLauncher::isLaunchable(const QString& address)
{
    return isLaunchable(parsed(address));
}

bool UrlLauncher::launch(const QString& address)
{
    return launch(parsed(address));
}

bool UrlLauncher::launch(const QUrl& url)
{
    if (!isLaunchable(url)) {
        logRefused(url);
        return false;
    }
    return openChecked(url);
}

UrlLauncher& UrlLauncher::instance()
{
    static DesktopUrlLauncher desktop;
    // The slot is looked at on each call, so a replacement takes effect at once and an emptied
    // slot leads back to the desktop launcher.
    if (launcherReplacement())
        return *launcherReplacement();
    return desktop;
}

void UrlLauncher::replaceInstanceForTests(std::unique_ptr<UrlLauncher> next)
{
    launcherReplacement() = std::move(next);
}

bool DesktopUrlLauncher::openChecked(const QUrl& url)
{
    return QDesktopServices::openUrl(url);
}

} // namespace vellumora
