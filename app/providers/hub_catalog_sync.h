#pragma once

namespace vellumora {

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

// Publishes through the core's directory client.
class CoreHubCatalogSync : public HubCatalogSync
{
public:
    void markCatalogDirty() override { dirty_ = true; }
    void syncCatalogIfDirty() override;

    bool dirty() const { return dirty_; }

private:
    bool dirty_ = false;
};

} // namespace vellumora
