#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace vellumora {

class SnackBarHost;
class ThemeProvider;
class UrlLauncher;

// An outside web page (a search result's record page). No browser is embedded here: the screen
// names the page and its address, opens it in the default browser or copies the address.
class WebViewController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the router")
    Q_PROPERTY(QString url READ url CONSTANT)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString host READ host CONSTANT)
    Q_PROPERTY(bool openable READ openable CONSTANT)

public:
    WebViewController(QString url, QString title, UrlLauncher& launcher,
                      const ThemeProvider& settings, SnackBarHost& snackBars,
                      QObject* parent = nullptr);

    const QString& url() const { return url_; }
    const QString& title() const { return title_; }
    // The site's name for the header ("" for an address that is not a web address).
    QString host() const;
    // Whether the browser may be given the address at all.
    bool openable() const;

    Q_INVOKABLE bool openInBrowser();
    Q_INVOKABLE void copyAddress();

private:
    QString text(const char* key) const;

    QString url_;
    QString title_;
    UrlLauncher& launcher_;
    const ThemeProvider& settings_;
    SnackBarHost& snackBars_;
};

} // namespace vellumora
