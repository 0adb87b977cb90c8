/*
 * Backs the page for an outside web address with its site name, a browser launch and a copy to the
 * clipboard. The address is trimmed once on construction, and openable() is the single test that
 * both host() and openInBrowser() rely on. Outcomes the user must see go to the snack bars,
 * translated in the current language.
 */
#include "ui/shell/help/web_view_controller.h"

#include "platform/url_launcher.h"
#include "providers/theme_provider.h"
#include "services/translation_service.h"
#include "ui/elements/sheets/snack_bar_host.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QUrl>

namespace vellumora {

WebViewController::WebViewController(QString url, QString title, UrlLauncher& launcher,
                                     const ThemeProvider& settings, SnackBarHost& snackBars,
                                     QObject* parent)
    : QObject(parent), url_(std::move(url).trimmed()), title_(std::move(title)),
      launcher_(launcher), settings_(settings), snackBars_(snackBars)
{
}

QString WebViewController::text(const char* key) const
{
    return TranslationService::translate(settings_.locale(), QString::fromLatin1(key));
}

QString WebViewController::host() const
{
    // A refused address yields no name, so the header cannot show a site the browser would not be
    // given.
    if (!openable())
        return {};
    QString host = QUrl(url_).host();
    if (host.startsWith(QLatin1String("www.")))
        host.remove(0, 4);
    return host;
}

bool WebViewController::openable() const
{
    return UrlLauncher::isLaunchable(url_);
}

bool WebViewController::openInBrowser()
{
    if (!openable()) {
        // Launched although already refused; the return value is not needed.
        launcher_.launch(url_); // logs the refusal
        snackBars_.error(text("webview_address_refused"));
        return false;
    }
    if (!launcher_.launch(url_)) {
        snackBars_.error(text("webview_open_failed"));
        return false;
    }
    return true;
}

void WebViewController::copyAddress()
{
    QGuiApplication::clipboard()->setText(url_);
    snackBars_.success(text("webview_address_copied"));
}

} // namespace vellumora
