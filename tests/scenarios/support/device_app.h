#pragma once

// The application opened on one installation, as its user opens it to look after the linked
// devices: the installation's core program ends, and the application loads the core in this
// process through the bridge on the same library and identity (as bridge mode does), with the
// pairing page's first backfill and the review page's controller over the real device-sync
// state, worded in English. Closing it starts the core program again. One at a time in a
// process.

#include "support/installation.h"

#include "protocol/records/backup_records.h"

#include "providers/devices/device_sync_provider.h"
#include "ui/devices/pairing/linked_device_list_model.h"
#include "ui/devices/sync_review/sync_review_controller.h"
#include "ui/elements/sheets/snack_bar_host.h"

#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace vellumora::scenarios {

class DeviceApp
{
public:
    explicit DeviceApp(Installation& on);
    ~DeviceApp();
    DeviceApp(const DeviceApp&) = delete;
    DeviceApp& operator=(const DeviceApp&) = delete;

    // What the pairing page does the first time it lists linked devices: the library's rows as
    // they are go into each new device's queue. Answers how many operations were queued.
    std::uint32_t backfill();

    // The review page, opened and loaded.
    SyncReviewController& review();
    // Its cards as the user reads them, in the core's order.
    std::vector<PendingOpCard> cards();
    // The first card of that type ("Book", "Copy" as the card says it) whose headline is
    // `headline`; none when no card names it.
    std::optional<PendingOpCard> cardNaming(const QString& type, const QString& headline);
    // The buttons of the page; each waits for the page to be done.
    void approve(int opId);
    void reject(int opId);
    void approveAll();
    void rejectAll();

    // The devices page, opened (its first load of the linked devices done): its cards as the
    // user reads them, in the core's order.
    std::vector<LinkedDeviceRow> devicesPage();
    // The notices above the review's cards (a link brought level after a restore…).
    QStringList reviewNotices();

    // Every snack bar the page showed, in order, as "kind: text".
    QStringList messages;

private:
    struct DevicesPage;

    Installation& on_;
    std::unique_ptr<DevicesPage> devicesPage_;
    std::unique_ptr<SnackBarHost> snackBars_;
    std::unique_ptr<DeviceSyncProvider> sync_;
    std::unique_ptr<SyncReviewController> review_;
    int lastSerial_ = 0;
};

// The installation's own encrypted archive, written and restored in its application (the bridge
// does both), under one passphrase of the scenarios.
void writeOwnArchive(Installation& on, const std::filesystem::path& archive);
// Answers the restore's summary ("replace" or "merge"; the identity stays the installation's).
protocol::CoreRestoreSummary
restoreOwnArchive(Installation& on, const std::filesystem::path& archive, const std::string& mode);

} // namespace vellumora::scenarios
