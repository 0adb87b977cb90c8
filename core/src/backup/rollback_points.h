#pragma once

// Rollback points: whole copies of the live database kept beside it, made before a restore
// replaces or merges anything. They are named "<database file>.rollback-<UTC stamp>" (stamp
// YYYYMMDDTHHMMSSmmmZ; the identity key file of that moment, when there is one, lies beside it
// with ".identity-key" added, and the library UUID the application held then, when it was given,
// with ".library-uuid" added) and are kept for 24 hours: older ones are deleted when points are
// listed or after a restore, and at most three recent ones are kept. Identity files whose point
// is gone are deleted with them once an hour old.

#include "core/backup/live_swap.h"
#include "protocol/records/backup_records.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vellumora::core::backup {

inline constexpr std::chrono::hours kRollbackWindow{24};
inline constexpr std::size_t kMaxRollbackPoints = 3;

// Copies the live database (a consistent snapshot) and its identity key file to a new rollback
// point, checks the copy, puts it on the disk and answers its path. Throws when the copy cannot
// be made or checked: nothing destructive may follow then.
std::filesystem::path makeRollbackPoint(const std::filesystem::path& liveDb,
                                        const std::optional<std::string>& libraryUuid = {});

// Copies the live database over the database of an existing `point` (a fresh snapshot, checked
// and on the disk before it takes the point's name); the identity files made with the point stay
// as they were. For a point made a moment before the restore that found the library changed since.
void refreshRollbackPoint(const std::filesystem::path& point, const std::filesystem::path& liveDb);

// Deletes a point that is not needed after all (the restore it was made for failed).
void discardRollbackPoint(const std::filesystem::path& point) noexcept;

// A rollback point that a restore makes without copying anything: the live file itself, kept
// under the point's name when the restore swaps the files (replaceClosedDatabase with `path()`).
// Reserving it picks the name and copies the identity key file of this moment beside it; the
// point is discarded when the reservation ends unless keep() was called after the swap.
class RollbackReservation
{
public:
    explicit RollbackReservation(const std::filesystem::path& liveDb,
                                 const std::optional<std::string>& libraryUuid = {});
    ~RollbackReservation();
    RollbackReservation(const RollbackReservation&) = delete;
    RollbackReservation& operator=(const RollbackReservation&) = delete;

    const std::filesystem::path& path() const { return point_; }
    // The old live file is under path() now: it stays.
    std::filesystem::path keep();

private:
    std::filesystem::path point_;
    bool kept_ = false;
};

// Deletes the points past the window or beyond the number kept.
void pruneRollbackPoints(const std::filesystem::path& liveDb);

// Whether the user data of the live database changed since `point` was made.
bool changedSince(const std::filesystem::path& point, const std::filesystem::path& liveDb);

// The rollback points of `liveDb` within the window, newest first.
std::vector<protocol::CoreRollbackInfo> listRollbackPoints(const std::filesystem::path& liveDb);

// Puts a copy of a rollback point of `liveDb` in place of the live file, behind `gate` (the core
// sees it as soon as it reopens the database). Only a rollback point of this database is accepted,
// and only after it checked sound; the point itself stays as it is. Answers the library UUID kept
// with the point, which the application must hold again (a restore may have taken another
// library's identity): none when the point kept none.
std::optional<std::string> restoreFromRollbackPoint(const std::filesystem::path& rollback,
                                                    const std::filesystem::path& liveDb,
                                                    const LiveDatabaseGate& gate = {});

// The rollback point name of `liveDb` for `time`.
std::filesystem::path rollbackPathFor(const std::filesystem::path& liveDb,
                                      std::chrono::system_clock::time_point time);

} // namespace vellumora::core::backup
