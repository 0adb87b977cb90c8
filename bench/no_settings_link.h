/*
 * Answers each settings request with a coroutine that finishes at once, without a file, thread or
 * socket, so a benchmark over a ThemeProvider built with it has no outside work mixed into its
 * times.
 */
#pragma once

#include "providers/settings_link.h"

namespace vellumora::bench {

// A settings store that reaches nothing outside: what the interface benchmarks give ThemeProvider.
struct NoSettingsLink : SettingsLink
{
    QCoro::Task<void> sendEnabledModules(QStringList) override { co_return; }
    QCoro::Task<void> approveWaitingPeers() override { co_return; }
    QCoro::Task<void> updateLibraryName(QString) override { co_return; }
    QCoro::Task<QString> libraryUuid() override { co_return QString(); }
    // A fixed number: no listener is opened for it.
    QCoro::Task<qint64> peerListenerPort() override { co_return 8100; }
    QCoro::Task<void> configurePeerCoverCache(int) override { co_return; }
    QCoro::Task<void> startDiscovery(QString, qint64, QString) override { co_return; }
    QCoro::Task<void> stopDiscovery() override { co_return; }
    QCoro::Task<void> releasePeerListener() override { co_return; }
};

} // namespace vellumora::bench
