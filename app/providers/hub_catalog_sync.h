#pragma once

#include <functional>

namespace vellumora {

class HubDirectoryProvider;

// This library's catalogue as the hub directory publishes it: screens that change what the
// directory shows (a deleted book, a new cover) mark it stale, and may ask for it to be sent.
class HubCatalogSync
{
public:
    virtual ~HubCatalogSync() = default;

    virtual void markCatalogDirty() = 0;
    // Sends the catalogue when it was marked stale; runs on its own, never fails the caller.
    virtual void syncCatalogIfDirty() = 0;
};

// Publishes through the application's hub directory provider, reached only when a screen marks
// the catalogue (the provider registers and loads its settings on first use).
class DirectoryHubCatalogSync : public HubCatalogSync
{
public:
    explicit DirectoryHubCatalogSync(std::function<HubDirectoryProvider&()> directory)
        : directory_(std::move(directory))
    {
    }

    void markCatalogDirty() override;
    void syncCatalogIfDirty() override;

private:
    std::function<HubDirectoryProvider&()> directory_;
};

} // namespace vellumora
