#pragma once

#include "hub/http/json.h"
#include "hub/social/borrow_store.h"
#include "hub/social/follow_store.h"

namespace vellumora::hub {

Json followJson(const FollowRow& row);
Json borrowJson(const BorrowRow& row);

} // namespace vellumora::hub
