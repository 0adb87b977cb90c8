#include "core/store/statistics_queries.h"

#include "core/store/shelf_tree.h"

#include <nlohmann/json.hpp>

#include <unordered_map>

namespace vellumora::core::store {

using protocol::CoreCollectionMembers;
using protocol::CoreShelfRatingSum;

std::vector<CoreShelfRatingSum>
StatisticsQueries::shelfRatingSums(const std::vector<std::string>& shelfNames) const
{
    return db_.read([&](SQLite::Database& db) {
        const ShelfTree tree = ShelfTree::load(db);
        // The membership test of a tag-filtered book list (BookRepository::forEachIn).
        SQLite::Statement query(
            db, "SELECT count(*), coalesce(sum(user_rating), 0) FROM books "
                "WHERE user_rating > 0 AND id IN (SELECT book_id FROM book_subjects "
                "WHERE subject_key IN (SELECT value FROM json_each(?1)))");
        std::vector<CoreShelfRatingSum> sums;
        sums.reserve(shelfNames.size());
        for (const auto& name : shelfNames) {
            const std::string keys =
                nlohmann::json(tree.filterKeys(name))
                    .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
            query.reset();
            query.bind(1, keys);
            CoreShelfRatingSum sum;
            sum.name = name;
            if (query.executeStep()) {
                sum.ratedCount = query.getColumn(0).getInt64();
                sum.ratingSum = query.getColumn(1).getInt64();
            }
            sums.push_back(std::move(sum));
        }
        return sums;
    });
}

std::vector<CoreCollectionMembers> StatisticsQueries::collectionMemberIds() const
{
    return db_.read([](SQLite::Database& db) {
        std::vector<CoreCollectionMembers> out;
        std::unordered_map<std::string, std::size_t> index;
        SQLite::Statement collections(db, "SELECT id FROM collections ORDER BY created_at, rowid");
        while (collections.executeStep()) {
            CoreCollectionMembers entry;
            entry.collectionId = collections.getColumn(0).getString();
            index.emplace(entry.collectionId, out.size());
            out.push_back(std::move(entry));
        }
        // Members whose book exists, as a collection's own book list holds them.
        SQLite::Statement members(db, "SELECT m.collection_id, m.book_id FROM collection_books m "
                                      "JOIN books b ON b.id = m.book_id "
                                      "ORDER BY m.collection_id, m.added_at, m.id");
        while (members.executeStep()) {
            const auto found = index.find(members.getColumn(0).getString());
            if (found != index.end())
                out[found->second].bookIds.push_back(members.getColumn(1).getInt());
        }
        return out;
    });
}

} // namespace vellumora::core::store
