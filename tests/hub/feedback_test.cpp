// Feedback reports: a valid report is stored and answered with its key; a malformed one is refused
// with a readable error and nothing is stored.

#include "hub/support/hub_fixture.h"

#include <gmock/gmock.h>

using namespace vellumora::hub;
using namespace vellumora::hub::test;
using ::testing::HasSubstr;

namespace {

Json report()
{
    return Json{{"type", "bug"},
                {"title", "Covers vanish"},
                {"description", "After a restart\n\nSteps to reproduce:\n1. Add a book"},
                {"context", {{"app_version", "1.4.0"}, {"os", "Windows"}, {"language", "fr"}}}};
}

} // namespace

using FeedbackTest = HubTest;

TEST_F(FeedbackTest, AReportIsStoredAndAnsweredWithItsKey)
{
    const auto first = post("/api/feedback", report());
    ASSERT_EQ(first.status, 201) << first.raw;
    const auto id = first.body.at("id").get<std::int64_t>();
    EXPECT_EQ(first.body.at("issueKey"), "FB-" + std::to_string(id));

    Json feature = report();
    feature["type"] = "feature";
    feature.erase("context");
    const auto second = post("/api/feedback", feature);
    ASSERT_EQ(second.status, 201) << second.raw;
    EXPECT_NE(second.body.at("issueKey"), first.body.at("issueKey"));

    const auto lock = server->context().database.lock();
    const auto stored = server->context().feedback.find(id);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->report.kind, "bug");
    EXPECT_EQ(stored->report.title, "Covers vanish");
    EXPECT_EQ(stored->report.description, report()["description"]);
    EXPECT_EQ(stored->report.appVersion, "1.4.0");
    EXPECT_EQ(stored->report.os, "Windows");
    EXPECT_EQ(stored->report.language, "fr");
    const auto plain = server->context().feedback.find(second.body.at("id").get<std::int64_t>());
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->report.appVersion, std::nullopt);
}

TEST_F(FeedbackTest, MalformedReportsAreRefusedAndNotStored)
{
    // More reports than one client may send in a burst.
    server->creationLimiter().setRules(vellumora::hub::CreationRules::unlimited());
    const struct
    {
        const char* name;
        std::function<void(Json&)> change;
        const char* message;
    } cases[] = {
        {"unknown type", [](Json& r) { r["type"] = "praise"; }, "'type'"},
        {"no type", [](Json& r) { r.erase("type"); }, "'type' is required"},
        {"blank title", [](Json& r) { r["title"] = "  \t "; }, "'title' must not be blank"},
        {"no description", [](Json& r) { r.erase("description"); }, "'description' is required"},
        {"title too long", [](Json& r) { r["title"] = std::string(501, 'x'); }, "'title'"},
        {"numeric title", [](Json& r) { r["title"] = 5; }, "'title' must be a string"},
        {"context not an object", [](Json& r) { r["context"] = "Windows"; }, "'context'"},
        {"context field of the wrong kind", [](Json& r) { r["context"]["os"] = 10; },
         "'context.os'"},
    };
    for (const auto& c : cases) {
        Json body = report();
        c.change(body);
        const auto reply = post("/api/feedback", body);
        EXPECT_EQ(reply.status, 400) << c.name;
        EXPECT_THAT(reply.body.value("error", ""), HasSubstr(c.message)) << c.name;
    }
    const std::string notJson = "{\"type\": \"bug\"";
    EXPECT_EQ(send("POST", "/api/feedback", &notJson).status, 400);

    const auto lock = server->context().database.lock();
    EXPECT_EQ(server->context()
                  .database.db()
                  .execAndGet("SELECT COUNT(*) FROM feedback_reports")
                  .getInt(),
              0);
}
