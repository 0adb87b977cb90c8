/*
 * Keeps a short list of page catalogues, newest first, keyed by peer id and address; storing one
 * drops the older entry under the same key and trims from the back, while looking one up leaves
 * the order as it was.
 */
#include "providers/network/peer_catalogue_memory.h"

#include <algorithm>

namespace vellumora {

std::optional<PeerCatalogueMemory::Entry> PeerCatalogueMemory::find(const QString& key) const
{
    for (const auto& [k, entry] : entries_)
        if (k == key)
            return entry;
    return std::nullopt;
}

void PeerCatalogueMemory::remember(const QString& key, Entry entry)
{
    // Without this a key could be held twice and push out another library.
    forget(key);
    entries_.emplace_front(key, std::move(entry));
    while (entries_.size() > kKept)
        entries_.pop_back();
}

void PeerCatalogueMemory::setLastSynced(const QString& key, std::optional<QString> lastSynced)
{
    for (auto& [k, entry] : entries_)
        if (k == key)
            entry.lastSynced = std::move(lastSynced);
}

void PeerCatalogueMemory::forget(const QString& key)
{
    std::erase_if(entries_, [&](const auto& e) { return e.first == key; });
}

QString PeerCatalogueMemory::keyOf(std::int64_t peerId, const QString& url)
{
    return QString::number(peerId) + QLatin1Char('|') + url;
}

} // namespace vellumora
