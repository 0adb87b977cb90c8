#include "core/backup/rollback_points.h"

#include "core/backup/file_ops.h"
#include "core/backup/library_files.h"
#include "core/backup/sqlite_copy.h"
#include "core/base/core_error.h"
#include "core/devices/sync/link_level.h"
#include "core/store/schema_migrations.h"
#include "core/store/sql/sql_values.h"

#include <algorithm>
#include <optional>

namespace fs = std::filesystem;
using namespace std::chrono;

namespace vellumora::core::backup {

namespace {

constexpr const char* kMarker = ".rollback-";
constexpr const char* kKeySuffix = ".identity-key";
constexpr const char* kUuidSuffix = ".library-uuid";
// A library UUID is 36 characters; anything much longer in its file is not one.
constexpr std::size_t kMaxUuidFileBytes = 128;
constexpr std::size_t kStampSize = 19; // YYYYMMDDTHHMMSSmmmZ
// Identity files of a point that does not exist are removed once this old.
constexpr auto kOrphanAge = hours(1);

std::string stampOf(system_clock::time_point time)
{
    const auto ms = floor<milliseconds>(time);
    const auto day = floor<days>(ms);
    const year_month_day date{day};
    const hh_mm_ss clock{ms - day};
    char text[32];
    std::snprintf(text, sizeof text, "%04d%02u%02uT%02d%02d%02d%03dZ", int(date.year()),
                  unsigned(date.month()), unsigned(date.day()), int(clock.hours().count()),
                  int(clock.minutes().count()), int(clock.seconds().count()),
                  int(clock.subseconds().count()));
    return text;
}

std::optional<system_clock::time_point> parseStamp(const std::string& text)
{
    if (text.size() != kStampSize || text[8] != 'T' || text[18] != 'Z')
        return std::nullopt;
    for (std::size_t i = 0; i < 18; ++i)
        if (i != 8 && (text[i] < '0' || text[i] > '9'))
            return std::nullopt;
    auto number = [&text](std::size_t at, std::size_t n) { return std::stoi(text.substr(at, n)); };
    const year_month_day date{year(number(0, 4)), month(unsigned(number(4, 2))),
                              day(unsigned(number(6, 2)))};
    if (!date.ok() || number(9, 2) > 23 || number(11, 2) > 59 || number(13, 2) > 59)
        return std::nullopt;
    return sys_days(date) + hours(number(9, 2)) + minutes(number(11, 2)) + seconds(number(13, 2)) +
           milliseconds(number(15, 3));
}

struct Point
{
    fs::path path;
    system_clock::time_point createdAt;
};

// The stamp of a rollback point of `liveDb`, or none for any other file.
std::optional<system_clock::time_point> stampOfPoint(const fs::path& liveDb, const fs::path& file)
{
    const auto prefix = liveDb.filename().string() + kMarker;
    const auto name = file.filename().string();
    if (file.parent_path() != liveDb.parent_path() || name.rfind(prefix, 0) != 0)
        return std::nullopt;
    return parseStamp(name.substr(prefix.size()));
}

fs::path keyFileOf(const fs::path& point)
{
    auto key = point;
    key += kKeySuffix;
    return key;
}

fs::path uuidFileOf(const fs::path& point)
{
    auto file = point;
    file += kUuidSuffix;
    return file;
}

void removePoint(const fs::path& point)
{
    std::error_code ignored;
    fs::remove(point, ignored);
    fs::remove(keyFileOf(point), ignored);
    fs::remove(uuidFileOf(point), ignored);
}

// Every point of `liveDb`, newest first, after deleting those past the window or beyond the
// number kept.
std::vector<Point> prunedPoints(const fs::path& liveDb)
{
    std::vector<Point> points;
    // Identity files whose point is gone (a point deleted by hand, a run stopped half-way).
    std::vector<Point> orphans;
    std::error_code error;
    for (fs::directory_iterator it(liveDb.parent_path(), error), end; !error && it != end;
         it.increment(error)) {
        if (const auto stamp = stampOfPoint(liveDb, it->path()); stamp && it->is_regular_file())
            points.push_back({it->path(), *stamp});
        auto name = it->path().filename().string();
        for (const std::string suffix : {kKeySuffix, kUuidSuffix}) {
            if (name.size() <= suffix.size() ||
                name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
                continue;
            const auto point =
                it->path().parent_path() / name.substr(0, name.size() - suffix.size());
            if (const auto stamp = stampOfPoint(liveDb, point);
                stamp && !fs::exists(fs::symlink_status(point)))
                orphans.push_back({it->path(), *stamp});
        }
    }
    std::sort(points.begin(), points.end(),
              [](const Point& a, const Point& b) { return a.createdAt > b.createdAt; });
    const auto now = system_clock::now();
    std::vector<Point> kept;
    for (const auto& point : points) {
        if (now - point.createdAt >= kRollbackWindow || kept.size() == kMaxRollbackPoints)
            removePoint(point.path);
        else
            kept.push_back(point);
    }
    // A restore reserves its point's identity files a while before the point itself exists:
    // only those older than any restore takes are orphans.
    for (const auto& orphan : orphans) {
        std::error_code ignored;
        if (now - orphan.createdAt >= kOrphanAge)
            fs::remove(orphan.path, ignored);
    }
    return kept;
}

} // namespace

fs::path rollbackPathFor(const fs::path& liveDb, system_clock::time_point time)
{
    return liveDb.parent_path() / (liveDb.filename().string() + kMarker + stampOf(time));
}

namespace {

// A name no point has yet, after clearing the pieces an interrupted run left.
fs::path freshPointPath(const fs::path& liveDb)
{
    auto time = system_clock::now();
    auto target = rollbackPathFor(liveDb, time);
    while (fs::exists(target)) {
        time += milliseconds(1);
        target = rollbackPathFor(liveDb, time);
    }
    removeLeftovers(liveDb.parent_path(), liveDb.filename().string() + kMarker, ".part-");
    return target;
}

// The identity of the moment beside the point: the key file, and the library UUID the
// application holds.
void keepIdentityOf(const fs::path& liveDb, const fs::path& point,
                    const std::optional<std::string>& libraryUuid)
{
    if (const auto key = readSecretFile(identityKeyFileFor(liveDb)))
        writeFileAtomically(keyFileOf(point), key->data(), key->size());
    if (libraryUuid && !libraryUuid->empty() && libraryUuid->size() <= kMaxUuidFileBytes)
        writeFileAtomically(uuidFileOf(point),
                            reinterpret_cast<const std::uint8_t*>(libraryUuid->data()),
                            libraryUuid->size());
}

std::optional<std::string> keptLibraryUuid(const fs::path& point)
{
    std::error_code error;
    const auto size = fs::file_size(uuidFileOf(point), error);
    if (error || size == 0 || size > kMaxUuidFileBytes)
        return std::nullopt;
    const auto bytes = readSecretFile(uuidFileOf(point));
    if (!bytes)
        return std::nullopt;
    return std::string(reinterpret_cast<const char*>(bytes->data()), bytes->size());
}

// A snapshot of the live database under a temporary name beside `target`, checked to hold every
// page of it and on the disk, to be renamed to `target`.
struct SnapshotPart
{
    SnapshotPart(const fs::path& liveDb, const fs::path& target)
        : path(partPathFor(target)), remove(path)
    {
        snapshotDatabase(liveDb, path);
        syncFile(path);
    }
    void moveTo(const fs::path& target)
    {
        fs::rename(path, target);
        remove.release();
        syncFolder(target.parent_path());
    }

    fs::path path;
    RemoveOnExit remove;
};

} // namespace

fs::path makeRollbackPoint(const fs::path& liveDb, const std::optional<std::string>& libraryUuid)
{
    const auto target = freshPointPath(liveDb);
    SnapshotPart part(liveDb, target);
    keepIdentityOf(liveDb, target, libraryUuid);
    part.moveTo(target);
    return target;
}

void refreshRollbackPoint(const fs::path& point, const fs::path& liveDb)
{
    SnapshotPart part(liveDb, point);
    part.moveTo(point);
}

void discardRollbackPoint(const fs::path& point) noexcept
{
    removePoint(point);
}

RollbackReservation::RollbackReservation(const fs::path& liveDb,
                                         const std::optional<std::string>& libraryUuid)
    : point_(freshPointPath(liveDb))
{
    try {
        keepIdentityOf(liveDb, point_, libraryUuid);
    } catch (...) {
        removePoint(point_);
        throw;
    }
}

RollbackReservation::~RollbackReservation()
{
    if (!kept_)
        removePoint(point_);
}

fs::path RollbackReservation::keep()
{
    kept_ = true;
    return point_;
}

void pruneRollbackPoints(const fs::path& liveDb)
{
    prunedPoints(liveDb);
}

bool changedSince(const fs::path& point, const fs::path& liveDb)
{
    auto watermark = [](const fs::path& file) {
        auto db = openConnection(file, Access::ReadOnly);
        return db.execAndGet("SELECT ifnull(max(seq), 0) FROM user_data_watermark").getInt64();
    };
    return watermark(point) != watermark(liveDb);
}

std::vector<protocol::CoreRollbackInfo> listRollbackPoints(const fs::path& liveDb)
{
    std::vector<protocol::CoreRollbackInfo> list;
    const auto now = system_clock::now();
    for (const auto& point : prunedPoints(liveDb)) {
        protocol::CoreRollbackInfo info;
        info.path = point.path.string();
        info.createdAt = store::utcText(point.createdAt);
        info.ageSeconds =
            std::max<std::int64_t>(0, duration_cast<seconds>(now - point.createdAt).count());
        std::error_code error;
        info.sizeBytes = static_cast<std::int64_t>(fs::file_size(point.path, error));
        if (!error)
            list.push_back(std::move(info));
    }
    return list;
}

std::optional<std::string> restoreFromRollbackPoint(const fs::path& rollback,
                                                    const fs::path& liveDb,
                                                    const LiveDatabaseGate& gate)
{
    if (!stampOfPoint(liveDb, rollback))
        throw CoreError("Not a rollback point of " + liveDb.string() + ": " + rollback.string());
    if (!fs::is_regular_file(rollback))
        throw CoreError("The rollback point no longer exists: " + rollback.string());

    // Work on a copy: the point itself stays as it is, and the copy is brought to this core's
    // schema before it takes the live file's place.
    const std::string stagedPrefix = ".vellumora-rollback-";
    removeLeftovers(liveDb.parent_path(), stagedPrefix);
    const auto staged = liveDb.parent_path() / (stagedPrefix + randomHex(8) + ".db");
    RemoveOnExit removeStaged(staged);
    try {
        snapshotDatabase(rollback, staged);
    } catch (const std::exception& e) {
        throw CoreError(std::string("The rollback point is not a sound database: ") + e.what());
    }
    {
        auto db = openConnection(staged, Access::Scratch);
        // Nothing vouches for a file that waited on the disk: its copy is checked before it goes
        // in. The copy reads the point from start to end once; checked first, the point was read
        // in the order of its trees, page by page from the disk when the system no longer held it
        // (three quarters of a rollback's time).
        checkIntegrity(db, "The rollback point");
        store::migrateSchema(db);
        // The data changes under the automatic backup's feet: make sure it sees a change.
        auto live = openConnection(liveDb, Access::ReadOnly);
        const auto liveSeq =
            live.execAndGet("SELECT ifnull(max(seq), 0) FROM user_data_watermark").getInt64();
        SQLite::Statement bump(db, "UPDATE user_data_watermark SET seq = max(seq, ?1) + 1, "
                                   "changed_at = ?2 WHERE id = 1");
        bump.bind(1, liveSeq);
        bump.bind(2, store::utcNowText());
        bump.exec();
    }
    {
        // The point's links record an earlier moment than what the other devices have seen.
        auto db = openWithAttached(staged, Access::Scratch, liveDb, "live");
        devices::LinkLevel::carryInto(db, "live", devices::LinkLevel::kRollback);
        db.exec("DETACH DATABASE live");
    }
    syncFile(staged);

    // The replaced file stays until the core has opened the new one, in case it cannot.
    const auto replaced = liveDb.parent_path() / (stagedPrefix + "replaced-" + randomHex(8));
    RemoveOnExit removeReplaced(replaced);
    KeyFileSwap keySwap(identityKeyFileFor(liveDb));
    if (const auto key = readSecretFile(keyFileOf(rollback)))
        keySwap.replace(*key);
    try {
        runGated(
            gate, liveDb, [&] { replaceClosedDatabase(liveDb, staged, replaced); },
            [&] { putBackClosedDatabase(liveDb, replaced); });
    } catch (...) {
        keySwap.undo();
        throw;
    }
    removeStaged.release(); // it is the live file now
    return keptLibraryUuid(rollback);
}

} // namespace vellumora::core::backup
