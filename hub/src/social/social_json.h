#pragma once

#include "http/json.h"
#include "social/borrow_store.h"
#include "social/follow_store.h"

namespace vellumora::hub {

Json followJson(const FollowRow& row);
Json borrowJson(const BorrowRow& row);

} // namespace vellumora::hub
