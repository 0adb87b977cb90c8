#pragma once

// How the local API answers a failure: one mapping for every route.

#include "core/base/httplib_config.h"
#include "core/store/database.h"

#include <exception>
#include <memory>

namespace vellumora::core::http {

// The core's database; null after answering 503 with the reason while the core has none.
std::shared_ptr<store::Database> databaseOrReply503(httplib::Response& response);

// The status of a failure: an HttpFailure its own, a missing record 404, a change the stored state
// forbids 409, any other refusal of the core (invalid input) 400, anything else 500.
int failureStatus(const std::exception& failure);

// Answers `failure` as {"error": message} with its status.
void replyFailure(httplib::Response& response, const std::exception& failure);

} // namespace vellumora::core::http
