#pragma once

#include "core/base/httplib_config.h"

#include <functional>

namespace vellumora::core::http {

// Runs the work of a route that may call a peer, answering failures as {"error"}: a peer that
// cannot be reached (or answers unusably) is 502, one that failed its identity check 403, a loan
// without an available copy 409, and the rest as http::answer does.
void answerPeerCall(httplib::Response& response, const std::function<void()>& work);

} // namespace vellumora::core::http
