#pragma once

// The aggregate reads of the statistics. They have no facade method: ApiService answers them in
// bridge mode. Every call fails at once with NativeStateError before NativeLib::init(), and an
// error reply fails it with the core's text.

#include "protocol/calls/statistics_calls.h"

#include <QCoro/QCoroTask>

#include <string>
#include <vector>

namespace vellumora::native {

QCoro::Task<std::vector<protocol::CoreShelfRatingSum>>
getShelfRatingSums(const std::vector<std::string>& shelfNames);
QCoro::Task<std::vector<protocol::CoreCollectionMembers>> getCollectionMemberIds();

} // namespace vellumora::native
