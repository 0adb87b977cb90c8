#include "core/store/statistics/statistics_queries.h"

#include "core/store/collections/shelf_tree.h"

#include <unordered_map>
#include <unordered_set>

namespace vellumora::core::store {

using protocol::CoreCollectionMembers;
using protocol::CoreShelfRatingSum;

std::vector<CoreShelfRatingSum>
StatisticsQueries::shelfRatingSums(const std::vector<std::string>& shelfNames) const
{
    return db_.read([&](SQLite::Database& db) {
        const ShelfTree tree = ShelfTree::load(db);
        // The membership test of a tag-filtered book list (BookRepository::forEachIn): a book
        // counts for a text when one of its subject keys is among the text's filter keys. One
        // query per text cost a pass over the text's members each, and shelves that share a name
        // (every "Classics" under its own parent) ask the same large key set again: at 100,000
        // books that took seconds. So the rated books and their subject keys are read once, and
        // each distinct text is summed once.
        std::vector<std::vector<std::string>> keySets;
        std::unordered_map<std::string, std::size_t> keySetOfName;
        std::unordered_map<std::string, std::vector<std::int64_t>> ratedByKey;
        for (const auto& name : shelfNames) {
            if (keySetOfName.contains(name))
                continue;
            keySetOfName.emplace(name, keySets.size());
            keySets.push_back(tree.filterKeys(name));
            for (const auto& key : keySets.back())
                ratedByKey.try_emplace(key);
        }
        std::unordered_map<std::int64_t, std::int64_t> ratings;
        if (!ratedByKey.empty()) {
            SQLite::Statement rated(db, "SELECT id, user_rating FROM books WHERE user_rating > 0");
            while (rated.executeStep())
                ratings.emplace(rated.getColumn(0).getInt64(), rated.getColumn(1).getInt64());
            SQLite::Statement subjects(db, "SELECT subject_key, book_id FROM book_subjects");
            while (subjects.executeStep()) {
                const auto key = ratedByKey.find(subjects.getColumn(0).getString());
                const std::int64_t book = subjects.getColumn(1).getInt64();
                if (key != ratedByKey.end() && ratings.contains(book))
                    key->second.push_back(book);
            }
        }
        std::vector<CoreShelfRatingSum> totals(keySets.size());
        std::unordered_set<std::int64_t> counted;
        for (std::size_t i = 0; i < keySets.size(); ++i) {
            counted.clear();
            for (const auto& key : keySets[i])
                for (const std::int64_t book : ratedByKey.at(key))
                    if (counted.insert(book).second) {
                        ++totals[i].ratedCount;
                        totals[i].ratingSum += ratings.at(book);
                    }
        }
        std::vector<CoreShelfRatingSum> sums;
        sums.reserve(shelfNames.size());
        for (const auto& name : shelfNames) {
            CoreShelfRatingSum sum = totals[keySetOfName.at(name)];
            sum.name = name;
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
