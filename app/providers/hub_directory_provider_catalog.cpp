// The catalogue push, the start-up sequence, relay nudges and the paged directory listing of
// HubDirectoryProvider.

#include "providers/hub_directory_provider.h"

#include "services/bridge/ffi_service.h"
#include "utils/async/detached.h"
#include "utils/debug_log.h"

#include <QDebug>
#include <QPointer>

namespace vellumora {

namespace {

using vellumora::logging::log;

} // namespace

void HubDirectoryProvider::markCatalogDirty()
{
    catalogDirty_ = true;
    catalogSyncTimer_.start(); // restarts a pending debounce
}

QCoro::Task<void> HubDirectoryProvider::syncCatalogIfDirty()
{
    if (!config_)
        co_return;
    QPointer self(this);
    if (!relayPublished_) {
        const bool due =
            !relayPublishedAt_ || relayPublishedAt_->msecsTo(now()) * 1000 >= kRelayRepublishMicros;
        if (due) {
            co_await ensureRelayPublished();
            if (!self)
                co_return;
        }
    }
    if (catalogDirty_)
        co_await syncCatalog();
}

QCoro::Task<int> HubDirectoryProvider::syncCatalog()
{
    if (!config_)
        co_return 0;
    QPointer self(this);
    const int count = co_await ffi_.hubDirectorySyncCatalog();
    if (!self)
        co_return count;
    if (count >= 0)
        catalogDirty_ = false;
    log(QStringLiteral("HubDirectoryProvider syncCatalog: pushed %1 ISBNs").arg(count));
    emit catalogPushed(count);
    co_return count;
}

QCoro::Task<void> HubDirectoryProvider::initAndSyncCatalog()
{
    if (initRunning_) {
        log(QStringLiteral("HubDirectory: initAndSyncCatalog already running, skip"));
        co_return;
    }
    initRunning_ = true;
    QPointer self(this);
    try {
        loadShareCity();
        loadLocalCityId();
        co_await loadConfig();
        if (!self)
            co_return;
        if (!config_) {
            log(QStringLiteral("HubDirectory: not registered, auto-registering..."));
            co_await ensureRegistered();
            if (!self)
                co_return;
        }
        if (config_) {
            co_await ensureRelayPublished();
            if (!self)
                co_return;
            co_await consumePendingDisplayName();
            if (!self)
                co_return;
            co_await consumePendingLocationCountry();
            if (!self)
                co_return;
            co_await consumePendingLocationCityId();
            if (!self)
                co_return;
            co_await ensureLocationCityCountryConsistency();
            if (!self)
                co_return;
            runDetached(syncCatalogIfDirty());
            subscribeNudges();
        }
    } catch (const std::exception& e) {
        log(QStringLiteral("HubDirectory: initAndSyncCatalog error: ") +
            QString::fromUtf8(e.what()));
    }
    if (self)
        initRunning_ = false;
}

void HubDirectoryProvider::onNudge()
{
    if (!hubEnabled_ || !config_)
        return;
    runDetached(loadPendingRequests());
    runDetached([](QPointer<HubDirectoryProvider> self) -> QCoro::Task<void> {
        if (!self)
            co_return;
        try {
            co_await self->loadIncomingHubRequests();
        } catch (const std::exception& e) {
            log(QStringLiteral("HubDirectoryProvider: silent refresh of hub requests failed: ") +
                QString::fromUtf8(e.what()));
        }
    }(this));
    runDetached(loadFollowing());
}

// --- Listing ---

std::vector<HubProfile>
HubDirectoryProvider::withoutOwnNode(const std::vector<protocol::CoreHubProfile>& page) const
{
    std::vector<HubProfile> out;
    out.reserve(page.size());
    for (const auto& record : page) {
        HubProfile profile = HubProfile::fromCore(record);
        if (config_ && profile.nodeId() == config_->nodeId())
            continue;
        out.push_back(std::move(profile));
    }
    return out;
}

QCoro::Task<void> HubDirectoryProvider::loadDirectory(DirectoryFilter filter)
{
    // A listing that is still loading belongs to the previous filters: its page is dropped when
    // it arrives (see fetchNextPage), so the new list never shows the old filter's entries.
    ++directoryGeneration_;
    directoryEntries_.clear();
    directoryOffset_ = 0;
    hasMoreDirectory_ = true;
    directoryError_.reset();
    const QString search = filter.search.value_or(QString()).trimmed();
    directorySearch_ = search.isEmpty() ? std::nullopt : std::optional<QString>(search);
    if (filter.clearLocationFilter) {
        directoryCountry_.reset();
        directoryCityId_.reset();
    } else {
        if (filter.country) {
            const QString country = filter.country->trimmed().toUpper();
            directoryCountry_ = country.isEmpty() ? std::nullopt : std::optional<QString>(country);
        }
        if (filter.cityId)
            directoryCityId_ = *filter.cityId >= 1 ? filter.cityId : std::nullopt;
    }
    co_await fetchNextPage();
}

QCoro::Task<void> HubDirectoryProvider::loadMoreDirectory()
{
    if (isLoadingDirectory_ || !hasMoreDirectory_)
        co_return;
    co_await fetchNextPage();
}

QCoro::Task<void> HubDirectoryProvider::fetchNextPage()
{
    QPointer self(this);
    const quint64 generation = directoryGeneration_;
    isLoadingDirectory_ = true;
    directoryError_.reset();
    notify();
    try {
        const auto page =
            co_await ffi_.hubDirectoryPage(directoryCityId_, kDirectoryPageSize, directoryOffset_,
                                           directoryCountry_, directorySearch_);
        if (!self)
            co_return;
        if (generation != directoryGeneration_)
            co_return; // a newer listing took over; it clears the loading flag itself
        for (auto& profile : withoutOwnNode(page))
            directoryEntries_.push_back(std::move(profile));
        directoryOffset_ += static_cast<int>(page.size());
        hasMoreDirectory_ = static_cast<int>(page.size()) == kDirectoryPageSize;
    } catch (const std::exception& e) {
        if (!self || generation != directoryGeneration_)
            co_return;
        directoryError_ = QString::fromUtf8(e.what());
        log("HubDirectoryProvider _fetchNextPage error: " + *directoryError_);
    }
    isLoadingDirectory_ = false;
    notify();
}

QCoro::Task<void> HubDirectoryProvider::loadSameCityHighlight()
{
    if (!localCityId_) {
        if (!sameCityEntries_.empty() || sameCityHasMore_) {
            sameCityEntries_.clear();
            sameCityHasMore_ = false;
            notify();
        }
        co_return;
    }
    QPointer self(this);
    try {
        const auto page = co_await ffi_.hubDirectoryList(localCityId_, kSameCityRequestSize, 0,
                                                         std::nullopt, std::nullopt);
        if (!self)
            co_return;
        auto entries = withoutOwnNode(page);
        sameCityHasMore_ = static_cast<int>(entries.size()) > kSameCityShown;
        if (sameCityHasMore_)
            entries.erase(entries.begin() + kSameCityShown, entries.end());
        sameCityEntries_ = std::move(entries);
        notify();
    } catch (const std::exception& e) {
        log(QStringLiteral("HubDirectoryProvider loadSameCityHighlight error: ") +
            QString::fromUtf8(e.what()));
    }
}

bool HubDirectoryProvider::shouldShowSameCityBanner() const
{
    return localCityId_ && !sameCityEntries_.empty() && directoryCityId_ != localCityId_;
}

std::optional<int> HubDirectoryProvider::sameCityCount() const
{
    if (!localCityId_)
        return std::nullopt;
    return static_cast<int>(sameCityEntries_.size());
}

std::optional<QString> HubDirectoryProvider::sameCityCountryHint() const
{
    if (sameCityEntries_.empty())
        return std::nullopt;
    return sameCityEntries_.front().locationCountry();
}

} // namespace vellumora
