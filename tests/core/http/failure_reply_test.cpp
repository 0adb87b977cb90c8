/*
 * Hands one exception of each kind to http::replyFailure and checks the status it sets, and that
 * the JSON body carries the exception's own text under "error".
 */
#include "core/http/failure_reply.h"

#include "core/base/core_error.h"
#include "core/http/record_request.h"
#include "core/http/request_body.h"
#include "core/store/sql/record_errors.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace vellumora::core;

namespace {

// Every route answers a failure the same way, whichever wrapper it runs in.
TEST(FailureReply, OneStatusPerKindOfFailure)
{
    // The parameter is the base class, so replyFailure has only the dynamic type of the object to
    // choose the status from.
    const auto answered = [](const std::exception& failure) {
        httplib::Response response;
        http::replyFailure(response, failure);
        EXPECT_EQ(nlohmann::json::parse(response.body)["error"], failure.what());
        return response.status;
    };
    EXPECT_EQ(answered(http::HttpFailure(413, "too large")), 413);
    EXPECT_EQ(answered(store::MissingRecord("Book 9 not found")), 404);
    EXPECT_EQ(answered(store::RecordConflict("Copy 3 is on loan")), 409);
    EXPECT_EQ(answered(http::BadRequest("title must be a text")), 400);
    EXPECT_EQ(answered(CoreError("Invalid ISBN")), 400);
    EXPECT_EQ(answered(std::runtime_error("disk on fire")), 500);
}

} // namespace
