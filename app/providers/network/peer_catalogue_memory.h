#pragma once

#include "models/network/peer_book_table.h"

#include <QString>

#include <deque>
#include <memory>
#include <optional>
#include <utility>

namespace vellumora {

// The catalogues of the last libraries whose page was open in this run, as their pages left
// them, so that coming back shows them at once. Used on the event loop only.
class PeerCatalogueMemory
{
public:
    static constexpr std::size_t kKept = 2;

    struct Entry
    {
        std::shared_ptr<PeerBookTable> books;
        std::optional<QString> lastSynced;
    };

    // The entry of that library, or none.
    std::optional<Entry> find(const QString& key) const;
    // Keeps `entry` (a page shares its table with the memory while it is open); the library
    // used least recently goes once more than kKept are held.
    void remember(const QString& key, Entry entry);
    void setLastSynced(const QString& key, std::optional<QString> lastSynced);
    void forget(const QString& key);

    // The key of a library's page: its peer id and address.
    static QString keyOf(std::int64_t peerId, const QString& url);

private:
    std::deque<std::pair<QString, Entry>> entries_; // most recent first
};

} // namespace vellumora
