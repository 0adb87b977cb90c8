#pragma once

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace vellumora {

class ApiService;

// How many books on a shelf have a user rating above 0, and the sum of those ratings.
struct ShelfRatingSum
{
    QString name;
    std::int64_t ratedCount = 0;
    std::int64_t ratingSum = 0;
};

// The aggregate reads of the statistics, from the core's local API in either mode of the client
// (bridge mode reaches the embedded server on the loopback address): one read where a load would
// otherwise ask one book list per shelf and one member list per collection. Both modes raise their
// failures.
namespace statistics_reads {

// The rated books among those getBooks(name) answers, per given shelf text, in the given order.
QCoro::Task<QList<ShelfRatingSum>> shelfRatingSums(const ApiService& api, QStringList shelfNames);
// Every collection's member book ids (as getCollectionBooks lists them), by collection id.
QCoro::Task<QHash<QString, QList<std::int64_t>>> collectionMemberIds(const ApiService& api);

} // namespace statistics_reads

} // namespace vellumora
