#include "hub/directory/catalog_store.h"

#include "hub/store/sql_values.h"

#include <SQLiteCpp/Statement.h>

namespace vellumora::hub {

void CatalogStore::replace(std::int64_t nodeRef, const std::vector<CatalogEntry>& entries)
{
    publications_[nodeRef] = ++published_;
    SQLite::Statement clear(db_, "DELETE FROM catalog_entries WHERE node_ref = ?");
    clear.bind(1, nodeRef);
    clear.exec();

    SQLite::Statement insert(db_, "INSERT INTO catalog_entries (node_ref, position, isbn, title, "
                                  "author, cover_url, added_at) VALUES (?, ?, ?, ?, ?, ?, ?)");
    std::int64_t position = 0;
    for (const auto& entry : entries) {
        insert.bind(1, nodeRef);
        insert.bind(2, position++);
        insert.bind(3, entry.isbn);
        insert.bind(4, entry.title);
        bindOptional(insert, 5, entry.author);
        bindOptional(insert, 6, entry.coverUrl);
        bindOptional(insert, 7, entry.addedAt);
        insert.exec();
        insert.reset();
    }
}

std::uint64_t CatalogStore::publication(std::int64_t nodeRef) const
{
    const auto it = publications_.find(nodeRef);
    return it == publications_.end() ? 0 : it->second;
}

std::vector<CatalogEntry> CatalogStore::entries(std::int64_t nodeRef, std::int64_t from,
                                                std::int64_t limit)
{
    SQLite::Statement s(db_, "SELECT isbn, title, author, cover_url, added_at FROM catalog_entries "
                             "WHERE node_ref = ? AND position >= ? ORDER BY position LIMIT ?");
    s.bind(1, nodeRef);
    s.bind(2, from);
    s.bind(3, limit);
    std::vector<CatalogEntry> result;
    while (s.executeStep()) {
        CatalogEntry entry;
        entry.isbn = s.getColumn(0).getString();
        entry.title = s.getColumn(1).getString();
        entry.author = optionalText(s.getColumn(2));
        entry.coverUrl = optionalText(s.getColumn(3));
        entry.addedAt = optionalText(s.getColumn(4));
        result.push_back(std::move(entry));
    }
    return result;
}

} // namespace vellumora::hub
