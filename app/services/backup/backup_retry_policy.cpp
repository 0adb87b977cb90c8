#include "services/backup/backup_retry_policy.h"

#include <algorithm>

namespace vellumora {

qint64 BackupRetryPolicy::backOffSeconds(int failures)
{
    qint64 wait = kFirstBackOffSeconds;
    for (int i = 1; i < failures && wait < kLongestBackOffSeconds; ++i)
        wait *= 2;
    return std::min(wait, kLongestBackOffSeconds);
}

bool BackupRetryPolicy::mayRetry(const BackupFailureMark& failure, int failures,
                                 const QDateTime& now, const std::optional<QString>& watermark,
                                 const std::optional<qint64>& freeBytes)
{
    if (!failure.at.isValid() || failures <= 0)
        return true;
    const qint64 since = failure.at.secsTo(now);
    // A failure in the future means a clock that was wrong, or is: waiting for it could stop the
    // backups for as long.
    if (since < 0 || since >= backOffSeconds(failures))
        return true;
    if (watermark && failure.watermark && *watermark != *failure.watermark)
        return true;
    return freeBytes && failure.freeBytes && *freeBytes - *failure.freeBytes >= kRoomGrowthBytes;
}

} // namespace vellumora
