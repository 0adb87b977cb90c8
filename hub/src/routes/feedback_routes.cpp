#include "hub/routes/feedback_routes.h"

#include "hub/feedback/feedback_store.h"
#include "hub/http/field_reader.h"
#include "hub/http/http_error.h"
#include "hub/http/http_support.h"
#include "hub/hub_context.h"
#include "hub/routes/route_paths.h"

#include <algorithm>

namespace vellumora::hub {

namespace {

constexpr std::size_t kMaxTitle = 500;
constexpr std::size_t kMaxDescription = 20'000;
constexpr std::size_t kMaxContextField = 64;

bool isBlank(const std::string& text)
{
    return std::all_of(text.begin(), text.end(),
                       [](unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); });
}

std::string requiredNonBlank(const FieldReader& fields, const char* key, std::size_t maxLength)
{
    auto text = fields.requiredText(key, maxLength);
    if (isBlank(text))
        throw HttpError::badRequest(std::string("field '") + key + "' must not be blank",
                                    "invalid_field");
    return text;
}

FeedbackReport readReport(const Json& body)
{
    const FieldReader fields(body);
    FeedbackReport report;
    report.kind = fields.requiredText("type", 16);
    if (report.kind != kFeedbackBug && report.kind != kFeedbackFeature)
        throw HttpError::badRequest("field 'type' must be \"bug\" or \"feature\"", "invalid_field");
    report.title = requiredNonBlank(fields, "title", kMaxTitle);
    report.description = requiredNonBlank(fields, "description", kMaxDescription);
    const auto context = body.find("context");
    if (context != body.end() && !context->is_null()) {
        if (!context->is_object())
            throw HttpError::badRequest("field 'context' must be an object", "invalid_field");
        const FieldReader about(*context, "context.");
        report.appVersion = about.optionalText("app_version", kMaxContextField);
        report.os = about.optionalText("os", kMaxContextField);
        report.language = about.optionalText("language", kMaxContextField);
    }
    return report;
}

} // namespace

void installFeedbackRoutes(httplib::Server& server, HubContext& context)
{
    server.Post(kFeedbackPath, guardedRoute(context, [&context](const httplib::Request& req,
                                                                httplib::Response& res) {
                    const auto report = readReport(parseJsonObjectBody(req, kSmallBodyLimit));
                    const auto id = context.feedback.insert(report, context.nowText());
                    sendJson(res, 201, Json{{"issueKey", FeedbackStore::issueKey(id)}, {"id", id}});
                }));
}

} // namespace vellumora::hub
