#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace vellumora::operation_log_format {

// "dd/MM/yyyy HH:mm:ss" in the time zone the ISO-8601 text carries; text that is no date is
// shown as it came.
QString time(const QString& createdAt);
// The first 8 characters of the payload's "_str_id" for an entry without a numeric id, when it
// has that many; otherwise "#" and the id.
QString entityLabel(std::int32_t entityId, const std::optional<QString>& payload);
// Percent-decoded as a URI component; the raw text when it does not decode (a lone "%", bytes
// that are no UTF-8).
QString payload(const QString& raw);

} // namespace vellumora::operation_log_format
