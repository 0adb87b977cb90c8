#pragma once

#include <QString>
#include <QUrl>

#include <memory>

namespace vellumora {

// The system's handler for outside addresses (the default browser). Every address the application
// hands to the system goes through launch(): only http and https addresses with a host are
// opened; anything else (file:, UNC paths, javascript:, custom schemes, no host) is refused and
// logged. One process-wide instance; tests put a fake in its place.
class UrlLauncher
{
public:
    virtual ~UrlLauncher() = default;

    // Whether the address may be handed to the system.
    static bool isLaunchable(const QUrl& url);
    // The text as typed or received, trimmed and parsed strictly; a text that does not parse
    // is refused.
    static bool isLaunchable(const QString& address);

    // Opens a launchable address; false when it was refused or the system could not open it.
    bool launch(const QString& address);
    bool launch(const QUrl& url);

    static UrlLauncher& instance();
    // nullptr puts the platform adapter back.
    static void replaceInstanceForTests(std::unique_ptr<UrlLauncher> replacement);

protected:
    // Called only with addresses that passed the check.
    virtual bool openChecked(const QUrl& url) = 0;
};

// The desktop's default handlers.
class DesktopUrlLauncher : public UrlLauncher
{
protected:
    bool openChecked(const QUrl& url) override;
};

} // namespace vellumora
