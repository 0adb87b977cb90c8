#pragma once

#include "protocol/record.h"

namespace vellumora::protocol {

// One notification of the library. `category` is "connections", "loans" or "discoveries";
// `readAt` is absent while unread; times are ISO 8601 texts.
VL_RECORD(CoreNotification, (std::int32_t, id), (std::string, eventType), (std::string, category),
          (std::string, title), (std::optional<std::string>, body),
          (std::optional<std::string>, entityType), (std::optional<std::string>, entityId),
          (std::optional<std::string>, readAt), (std::string, createdAt))

} // namespace vellumora::protocol
