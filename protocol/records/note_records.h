#pragma once

#include "protocol/record.h"

namespace vellumora::protocol {

VL_RECORD(CoreBookNote, (std::int32_t, id), (std::int32_t, bookId), (std::string, content),
          (std::optional<std::int32_t>, page), (std::string, createdAt), (std::string, updatedAt))

// A shelf; `count` is the number of books on this shelf itself (not its descendants).
VL_RECORD(CoreTag, (std::int32_t, id), (std::string, name), (std::optional<std::int32_t>, parentId),
          (std::int64_t, count))

} // namespace vellumora::protocol
