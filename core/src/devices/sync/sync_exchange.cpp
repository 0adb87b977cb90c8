/*
 * Answers a linked device's sync request and turns operations into JSON and back. The parts of a
 * request are optional and handled in a fixed order: level, matched rows, incoming operations,
 * then the acknowledgement with the next outgoing batch. The level goes first because taking it
 * may change the link that the queues then work on. Malformed input throws CoreError, which ends
 * the request without a reply.
 */
#include "core/devices/sync/sync_exchange.h"

#include "core/base/core_error.h"
#include "core/devices/linked_device_repository.h"
#include "core/devices/sync/link_level.h"
#include "core/devices/sync/matched_rows.h"
#include "core/devices/sync/sync_queue.h"

#include <set>

namespace vellumora::core::devices {

namespace {

const std::set<std::string> kOperations = {"INSERT", "UPDATE", "DELETE"};

// The key is looked up with contains() first, since reading a missing key of a const JSON object
// is undefined. A number written as 1.0 counts as a float and is refused.
std::int64_t integerField(const SyncExchange::Json& item, const char* name)
{
    if (!item.contains(name) || !item[name].is_number_integer())
        throw CoreError(std::string("An operation's \"") + name + "\" must be an integer");
    return item[name].get<std::int64_t>();
}

std::string textField(const SyncExchange::Json& item, const char* name)
{
    if (!item.contains(name) || !item[name].is_string())
        throw CoreError(std::string("An operation's \"") + name + "\" must be a text");
    return item[name].get<std::string>();
}

} // namespace

// A missing payload is written as null rather than left out, because operationsFromJson() refuses
// an operation without the key.
SyncExchange::Json SyncExchange::toJson(const SyncOperation& op)
{
    return Json{{"id", op.id},
                {"entity_type", op.entityType},
                {"entity_id", op.entityId},
                {"operation", op.operation},
                {"payload", op.payload ? Json(*op.payload) : Json(nullptr)},
                {"created_at", op.createdAt}};
}

SyncExchange::Json SyncExchange::toJson(const std::vector<SyncOperation>& operations)
{
    Json list = Json::array();
    for (const auto& op : operations)
        list.push_back(toJson(op));
    return list;
}

// One bad operation refuses the whole list: nothing is returned, so answer() stores none of it.
std::vector<SyncOperation> SyncExchange::operationsFromJson(const Json& list)
{
    if (!list.is_array())
        throw CoreError("\"operations\" must be a list");
    std::vector<SyncOperation> operations;
    operations.reserve(list.size());
    for (const auto& item : list) {
        if (!item.is_object())
            throw CoreError("An operation must be a JSON object");
        SyncOperation op;
        op.id = integerField(item, "id");
        op.entityType = textField(item, "entity_type");
        op.entityId = integerField(item, "entity_id");
        op.operation = textField(item, "operation");
        if (!kOperations.contains(op.operation))
            throw CoreError("Unknown operation \"" + op.operation + "\"");
        if (!item.contains("payload") ||
            !(item["payload"].is_null() || item["payload"].is_string()))
            throw CoreError("An operation's \"payload\" must be a text or null");
        if (item["payload"].is_string())
            op.payload = item["payload"].get<std::string>();
        op.createdAt = textField(item, "created_at");
        // Ids must rise strictly, though gaps are fine: 4, 7, 9 passes, while 4, 7, 7 fails at the
        // second 7. This also rules out duplicates within a batch.
        if (!operations.empty() && op.id <= operations.back().id)
            throw CoreError("Operations must come in the order of their ids");
        operations.push_back(std::move(op));
    }
    return operations;
}

SyncExchange::Json SyncExchange::answer(store::Database& db, std::int32_t callerId,
                                        const Json& request)
{
    if (!request.is_object())
        throw CoreError("The sync request must be a JSON object");
    SyncQueue queue(db);
    Json reply = Json::object();

    // A build from before the level exchange neither sends "level" nor answers it.
    const bool levels = LinkLevel::spoken();
    if (levels && request.contains("level")) {
        // This side's offer is read before the caller's is taken: taking it may level the link.
        reply["level"] = db.write([&](SQLite::Database& connection) {
            auto offer = LinkLevel::offer(connection, callerId);
            LinkLevel::take(connection, callerId, request["level"]);
            return offer;
        });
    }

    if (request.contains("matched")) {
        // As with the level, this side's offer is read before the caller's rows are taken, so the
        // reply tells what stood here before this request. Both happen in one write.
        reply["matched"] = db.write([&](SQLite::Database& connection) {
            auto offer = MatchedRows::offer(connection);
            MatchedRows::take(connection, request["matched"]);
            return offer;
        });
    }

    if (request.contains("operations")) {
        const auto operations = operationsFromJson(request["operations"]);
        // An oversized batch is refused whole, before receive() sees it, rather than cut down to
        // size.
        if (operations.size() > kBatchSize)
            throw CoreError("At most " + std::to_string(kBatchSize) + " operations per request");
        reply["stored"] = queue.receive(callerId, operations);
    }

    // A sync of this build says "level" before anything of the queues moves: one that moves
    // them without it comes from a build that cannot bring the link level. The link stays
    // marked; its first acknowledgement moves this side's queue past what it holds.
    const bool unheard = levels && !request.contains("level") &&
                         (request.contains("operations") || request.contains("ack"));
    bool firstUnheard = false;
    // True when the link's level is pending and the link does not yet count as waiting for an
    // update. It has to be asked before LinkLevel::unanswered() runs at the end of the request.
    if (unheard)
        firstUnheard = db.read([callerId](SQLite::Database& connection) {
            return LinkLevel::pending(connection, callerId) &&
                   !LinkLevel::waitsForAnUpdate(connection, callerId);
        });

    if (request.contains("ack")) {
        const auto& ack = request["ack"];
        if (!ack.is_number_integer() || ack.get<std::int64_t>() < 0)
            throw CoreError("\"ack\" must be a whole number of 0 or more");
        std::size_t limit = kBatchSize;
        if (request.contains("limit")) {
            const auto& asked = request["limit"];
            if (!asked.is_number_integer() || asked.get<std::int64_t>() < 0)
                throw CoreError("\"limit\" must be a whole number of 0 or more");
            // The caller can ask for less than kBatchSize but not for more. A limit of 0 is valid:
            // the reply then has no operations, and "more" still tells whether one waits.
            limit = std::min<std::size_t>(kBatchSize, asked.get<std::size_t>());
        }
        // The acknowledgement is taken in before the next batch is read. The last argument is
        // false just for a sync without "level" that is not the first such one on a pending link.
        queue.acknowledged(callerId, ack.get<std::int64_t>(), firstUnheard || !unheard);
        // One operation beyond the limit is asked for to learn whether more wait. With a limit of
        // 2 and three waiting, the third sets "more" and is dropped from the reply; with two
        // waiting, "more" is false.
        auto operations = queue.outgoing(callerId, limit + 1);
        const bool more = operations.size() > limit;
        if (more)
            operations.pop_back();
        reply["operations"] = toJson(operations);
        reply["more"] = more;
    }

    // Reached when nothing above threw, so a refused request does not touch the device's record,
    // while an empty JSON object does.
    db.write([callerId, unheard](SQLite::Database& connection) {
        if (unheard)
            LinkLevel::unanswered(connection, callerId);
        LinkedDeviceRepository::touch(connection, callerId);
    });
    return reply;
}

} // namespace vellumora::core::devices
