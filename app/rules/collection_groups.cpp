/*
 * Arranges the loaded books for a view by collection. collectionOfEachBook() turns the membership
 * lists into one collection index per book, groupBooksByCollection() sorts the shown positions
 * into groups by these indexes, and the last two functions summarise a single group. Books are
 * passed around as positions in the loaded list, so the calls for one view need the same,
 * unchanged list.
 */
#include "rules/collection_groups.h"

#include <QHash>

#include <algorithm>

namespace vellumora {

std::vector<int> collectionOfEachBook(const QList<Book>& books,
                                      const QList<Collection>& collections,
                                      const QList<CollectionMembers>& members)
{
    QHash<QString, int> indexOfId;
    indexOfId.reserve(collections.size());
    for (int i = 0; i < collections.size(); ++i)
        indexOfId.insert(collections[i].id(), i);
    // A book listed by several collections stays with the one that comes first.
    QHash<std::int64_t, int> collectionOfId;
    for (const CollectionMembers& collection : members) {
        const auto found = indexOfId.constFind(collection.collectionId);
        if (found == indexOfId.constEnd())
            continue;
        for (const std::int64_t bookId : collection.bookIds) {
            // The lower index wins whatever the order of `members`: a book listed under collection
            // 2 and later under 0 ends at 0.
            auto known = collectionOfId.find(bookId);
            if (known == collectionOfId.end())
                collectionOfId.insert(bookId, *found);
            else if (*found < *known)
                *known = *found;
        }
    }
    // One entry per book, in the same order, so that a position in `books` also indexes the
    // result.
    std::vector<int> out;
    out.reserve(std::size_t(books.size()));
    for (const Book& book : books) {
        if (!book.id())
            out.push_back(kBookWithoutId);
        else
            out.push_back(collectionOfId.value(*book.id(), kUncollectedBook));
    }
    return out;
}

std::vector<CollectionGroup> groupBooksByCollection(const std::vector<int>& shown,
                                                    const std::vector<int>& collectionOf,
                                                    int collectionCount)
{
    // A negative count would turn into a huge size, so it is raised to 0.
    std::vector<std::vector<int>> byCollection(std::size_t(std::max(0, collectionCount)));
    std::vector<int> alone;
    for (const int position : shown) {
        const int collection = collectionOf[std::size_t(position)];
        if (collection == kBookWithoutId)
            continue;
        // An index outside the range, kUncollectedBook included, makes the book a group of its
        // own.
        if (collection >= 0 && collection < collectionCount)
            byCollection[std::size_t(collection)].push_back(position);
        else
            alone.push_back(position);
    }
    std::vector<CollectionGroup> groups;
    for (int c = 0; c < collectionCount; ++c) {
        if (!byCollection[std::size_t(c)].empty())
            groups.push_back({c, std::move(byCollection[std::size_t(c)])});
    }
    groups.reserve(groups.size() + alone.size());
    for (const int position : alone)
        groups.push_back({kUncollectedBook, {position}});
    return groups;
}

int ownedCount(const QList<Book>& books, const CollectionGroup& group)
{
    int owned = 0;
    for (const int position : group.books)
        owned += books[position].owned() ? 1 : 0;
    return owned;
}

QStringList stackCoverUrls(const QList<Book>& books, const CollectionGroup& group, int limit)
{
    QStringList covers;
    for (const int position : group.books) {
        // A limit of 0 or less gives an empty list.
        if (covers.size() >= limit)
            break;
        const std::optional<QString> cover = books[position].coverUrl();
        if (cover && !cover->isEmpty())
            covers << *cover;
    }
    return covers;
}

} // namespace vellumora
