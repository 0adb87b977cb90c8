/*
 * Turns exceptions into error replies for the local API: failureStatus picks the status from the
 * exception's type and replyFailure sends it with the message, while a core that has no database
 * is answered directly with 503.
 */
#include "core/http/failure_reply.h"

#include "core/base/core_error.h"
#include "core/base/json_reply.h"
#include "core/core_context.h"
#include "core/http/request_body.h"
#include "core/store/sql/record_errors.h"

namespace vellumora::core::http {

std::shared_ptr<store::Database> databaseOrReply503(httplib::Response& response)
{
    try {
        return CoreContext::instance().database();
    } catch (const CoreError& e) {
        replyError(response, 503, e.what());
        return nullptr;
    }
}

int failureStatus(const std::exception& failure)
{
    if (const auto* http = dynamic_cast<const HttpFailure*>(&failure))
        return http->status;
    if (dynamic_cast<const store::MissingRecord*>(&failure))
        return 404;
    if (dynamic_cast<const store::RecordConflict*>(&failure))
        return 409;
    // Tested after the more specific types, so that one derived from CoreError would still keep
    // its own status.
    if (dynamic_cast<const CoreError*>(&failure))
        return 400;
    return 500;
}

void replyFailure(httplib::Response& response, const std::exception& failure)
{
    replyError(response, failureStatus(failure), failure.what());
}

} // namespace vellumora::core::http
