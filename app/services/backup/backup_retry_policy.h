#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace vellumora {

// What a failed automatic backup saw: when it failed, the library's change watermark and the
// free bytes of the backups' volume at that moment (none when they could not be read).
struct BackupFailureMark
{
    QDateTime at;
    std::optional<QString> watermark;
    std::optional<qint64> freeBytes;
};

// When a failed automatic backup is tried again: after a back-off that doubles with each failure
// in a row (one hour, two, four... at most a day), or as soon as what it failed on may have gone:
// the library changed, or the volume has noticeably more room. Without this, every return of the
// window would try (and fail, and tell the user) again.
struct BackupRetryPolicy
{
    static constexpr qint64 kFirstBackOffSeconds = 3600;
    static constexpr qint64 kLongestBackOffSeconds = 86400;
    // Free space that grew by less than this changes nothing worth a new try.
    static constexpr qint64 kRoomGrowthBytes = qint64(256) << 20;

    // The wait after `failures` failures in a row (at least one).
    static qint64 backOffSeconds(int failures);

    // Whether a run may start at `now`, given the last failure and what the library and volume
    // show now.
    static bool mayRetry(const BackupFailureMark& failure, int failures, const QDateTime& now,
                         const std::optional<QString>& watermark,
                         const std::optional<qint64>& freeBytes);
};

} // namespace vellumora
