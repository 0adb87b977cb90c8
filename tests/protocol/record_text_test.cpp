// The text form of records that carry credentials: it goes to logs, so the secret never shows.
#include "protocol/records/relay_records.h"
#include "protocol/records/system_records.h"

#include <gtest/gtest.h>

using namespace vellumora::protocol;

TEST(RecordText, SearchSettingsHideTheStoredApiKeys)
{
    CoreSearchSettings settings;
    settings.enabledSources = {{"google_books", true}};
    settings.apiKeys = {{"google_books", "AIzaSyD-very-secret"}};
    const std::string text = recordToString(settings);
    EXPECT_EQ(text.find("AIzaSyD"), std::string::npos) << text;
    EXPECT_NE(text.find("apiKeys: <hidden>"), std::string::npos) << text;
    EXPECT_NE(text.find("google_books: true"), std::string::npos) << text;
}
