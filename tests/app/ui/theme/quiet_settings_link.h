#pragma once

#include "app/support/await_task.h"
#include "providers/settings_link.h"
#include "providers/theme_provider.h"

#include <memory>

namespace vellumora::testing {

// A settings link for tests that look only at the interface: every request succeeds at once.
struct QuietSettingsLink : SettingsLink
{
    QCoro::Task<void> sendEnabledModules(QStringList) override { co_return; }
    QCoro::Task<QStringList> approveWaitingPeers() override { co_return {}; }
    QCoro::Task<void> updateLibraryName(QString) override { co_return; }
    QCoro::Task<QString> libraryUuid() override { co_return QStringLiteral("uuid"); }
    QCoro::Task<qint64> peerListenerPort() override { co_return 8100; }
    QCoro::Task<void> configurePeerCoverCache(int) override { co_return; }
    QCoro::Task<void> startDiscovery(QString, qint64, QString) override { co_return; }
    QCoro::Task<void> stopDiscovery() override { co_return; }
    QCoro::Task<void> releasePeerListener() override { co_return; }
};

// English (US) settings over `prefs` with a quiet link, already loaded.
inline std::unique_ptr<ThemeProvider> loadedQuietSettings(PreferenceStore& prefs)
{
    auto settings = std::make_unique<ThemeProvider>(prefs, AppLocale{"en", "US"},
                                                    std::make_unique<QuietSettingsLink>());
    awaitTask(settings->loadSettings());
    return settings;
}

} // namespace vellumora::testing
