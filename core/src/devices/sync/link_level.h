#pragma once

#include <SQLiteCpp/Database.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>

namespace vellumora::core::devices {

// What keeps each link with another device of this library (and with another library:
// peers/peer_link_rows.h) true when the library changes under it: a restore (replace or merge), a
// rollback or a reset. The link's state (what was received from the device, the numbering of what
// was sent it, the back-fill mark) records what the other side has seen, so it only ever moves
// forward: a restore never takes it from the archive while the library keeps the identity it was
// paired with, and the change is told to the device at the next sync, which then sends its whole
// library again and is sent this one's; both take what they lack by row identity (conflicts wait
// for review), and this side's numbering moves past whatever the device has seen of it.
//
// The "level" member of a sync exchange (sync_exchange.h), both ways:
//   {"changed": "restore" | "merge" | "rollback" | "reset" | null, "seen": n}
// "changed" is why this side must be brought level (null: it need not), "seen" the highest
// number of the other side's queue that this side holds.
class LinkLevel
{
public:
    using Json = nlohmann::ordered_json;

    static constexpr const char* kRestore = "restore";
    static constexpr const char* kMerge = "merge";
    static constexpr const char* kRollback = "rollback";
    static constexpr const char* kReset = "reset";

    static bool isReason(const std::string& reason);

    // Inside a write: the library changed under every link, for `reason`; each is brought level
    // at its next sync.
    static void markAll(SQLite::Database& connection, const std::string& reason);

    // `connection` holds a library that is about to take the place of the live one, attached as
    // `liveSchema`. When both hold the same identity (the links were paired with it), the live
    // library's link state replaces the one `connection` brought (an archive's or a rollback
    // point's, from an earlier moment): that with this library's devices, and that with the
    // libraries it is connected to (peers/peer_link_rows.h), with the catalogue rows those name;
    // no counter goes back. With another identity its own links stay (they were paired with that
    // one). The nonces of signed requests taken stay taken either way. Then every device link is
    // marked for `reason`.
    static void carryInto(SQLite::Database& connection, const std::string& liveSchema,
                          const std::string& reason);

    // This side's "level" member for a sync with `deviceId`.
    static Json offer(SQLite::Database& connection, std::int32_t deviceId);
    // Takes the other side's "level" member inside a write: when the device's library changed,
    // this library is queued for it whole; when this one's did, its queue for the device moves
    // past what the device has seen, and the link is level. Throws CoreError for a malformed one.
    static void take(SQLite::Database& connection, std::int32_t deviceId, const Json& level);

    // Before this side knows what the device has seen of it, its acknowledgement of this side's
    // queue (a pull's "ack") says so: while the link waits to be brought level, the queue moves
    // past it instead of losing what is numbered below it.
    static void moveQueuePast(SQLite::Database& connection, std::int32_t deviceId,
                              std::int64_t seen);
    static bool pending(SQLite::Database& connection, std::int32_t deviceId);

    // A device of a build from before the level exchange syncs without the "level" member (it
    // neither sends nor answers one). Inside a write: when the link waits to be brought level,
    // it stays marked and records that the device did not take part; answers whether it waits.
    static bool unanswered(SQLite::Database& connection, std::int32_t deviceId);
    static bool waitsForAnUpdate(SQLite::Database& connection, std::int32_t deviceId);

    // Whether this core takes part in the level exchange. Off only when the environment sets
    // VELLUMORA_SYNC_WITHOUT_LEVEL=1: the core then syncs as builds from before the exchange did,
    // so that the scenarios can pair a device with one.
    static bool spoken();
};

} // namespace vellumora::core::devices
