// The text form of records that carry credentials: it goes to logs, so the secret never shows.
#include "protocol/records/relay_records.h"

#include <gtest/gtest.h>

using namespace vellumora::protocol;

TEST(RecordText, RelayConfigHidesTheWriteToken)
{
    CoreRelayConfig config;
    config.relayUrl = "https://relay.example";
    config.mailboxUuid = "m-1";
    config.writeToken = "wt-very-secret";
    const std::string text = recordToString(config);
    EXPECT_EQ(text.find("very-secret"), std::string::npos) << text;
    EXPECT_NE(text.find("writeToken: <hidden>"), std::string::npos) << text;
    EXPECT_NE(text.find("mailboxUuid: m-1"), std::string::npos) << text;
}
