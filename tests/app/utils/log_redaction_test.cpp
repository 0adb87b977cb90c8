/*
 * Checks that redactForLog puts three stars in place of credentials, in plain text as well as in a
 * JSON value, and leaves the surrounding text as it was.
 */
#include "utils/log_redaction.h"

#include <gtest/gtest.h>

using namespace vellumora;

TEST(LogRedaction, CredentialsInTextsAndBodiesReadAsStars)
{
    struct Case
    {
        const char* text;
        const char* expected;
    };
    // The key decides, not the value: "name": "token" stays readable. The escaped quote in x\"y
    // must not end the value early, or the y would stay in the log, and monkey=1 shows that "key"
    // has to be the whole parameter name.
    const Case cases[] = {
        {R"({"relay_url":"http://hub","relay_write_token":"s3cr3t"})",
         R"({"relay_url":"http://hub","relay_write_token":"***"})"},
        {R"({"a": {"read_token" : "x\"y"}, "name": "token"})",
         R"({"a": {"read_token" : "***"}, "name": "token"})"},
        {"http://hub/api/x?limit=2&token=abc&b=1", "http://hub/api/x?limit=2&token=***&b=1"},
        {"Authorization: Bearer abc.def", "Authorization: Bearer ***"},
        // Search-source API keys: the map of a profile body and a catalogue request's key.
        {R"({"api_keys": {"google_books": "AIza1"}, "x": 1})", R"({"api_keys": "***", "x": 1})"},
        {"https://gb/books/v1/volumes?q=a&key=AIza1&p=2",
         "https://gb/books/v1/volumes?q=a&key=***&p=2"},
        {"/v?monkey=1", "/v?monkey=1"},
        {"nothing secret here", "nothing secret here"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(redactForLog(QString::fromUtf8(c.text)).toStdString(), c.expected) << c.text;

    // The ordered type keeps keys as inserted, which the exact text comparison needs; plain
    // nlohmann::json would sort them.
    const nlohmann::ordered_json body = {
        {"name", "B"},
        {"peers", {{{"relay_write_token", "t1"}, {"password", "p"}}}},
        {"api_keys", {{"google_books", "AIza1"}}}};
    EXPECT_EQ(redactForLog(body).toStdString(),
              R"({"name":"B","peers":[{"relay_write_token":"***","password":"***"}],)"
              R"("api_keys":"***"})");
}
