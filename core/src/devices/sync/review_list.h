#pragma once

#include "protocol/records/device_records.h"

#include <SQLiteCpp/Database.h>

#include <vector>

namespace vellumora::core::devices {

// The operations waiting for review, in arrival order, each with its review: a JSON object that
// describes it against this device's rows as they are now:
//   {"state": "ready" | "conflict" | "held",
//    "reason": null | {"code", "entity_type", "detail"},
//    "local": null | ROW,    this device's row it would change
//    "incoming": null | ROW, the row as the operation carries it (a delete's: as the sender had it)
//    "changes": [{"field", "here", "incoming", "base"?}],
//    "goes_with": {TYPE: COUNT, ...},   a delete's rows of this device that go with it
//    "free_name"?: NAME,  a shelf that would bear a sibling's name: the name one of the two takes
//    "renamed_here"?: PATH}  the sibling of this device that takes it, when not the incoming shelf
// where ROW is {"entity_type", "title"?, "author"?, "name"?, "collection"?, "display"}
// (LocalRows::words). The reasons' codes are those of hold:: (carried_operation.h).
class ReviewList
{
public:
    static std::vector<protocol::CorePendingReviewOp> of(SQLite::Database& connection);
};

} // namespace vellumora::core::devices
