#include "hub/hub_options.h"

#include <gtest/gtest.h>

using vellumora::hub::parseHubOptions;

TEST(HubOptions, ReadsPortDatabaseAndBindAddress)
{
    const auto defaults = parseHubOptions({});
    EXPECT_EQ(defaults.bindAddress, "127.0.0.1");
    EXPECT_FALSE(defaults.help);

    const auto options = parseHubOptions({"--port", "0", "--db=/tmp/h.db", "--bind", "0.0.0.0"});
    EXPECT_EQ(options.port, 0);
    EXPECT_EQ(options.databasePath, "/tmp/h.db");
    EXPECT_EQ(options.bindAddress, "0.0.0.0");
    EXPECT_TRUE(parseHubOptions({"--help"}).help);
    const auto tls = parseHubOptions({"--tls-cert", "/etc/hub/cert.pem", "--tls-key=/k.pem"});
    EXPECT_EQ(tls.tlsCertPath, "/etc/hub/cert.pem");
    EXPECT_EQ(tls.tlsKeyPath, "/k.pem");
    EXPECT_EQ(parseHubOptions({"--public-url", "https://hub.example.org/"}).publicUrl,
              "https://hub.example.org");

    for (const auto& bad : std::vector<std::vector<std::string>>{{"--port"},
                                                                 {"--port", "70000"},
                                                                 {"--port", "12ab"},
                                                                 {"--db="},
                                                                 {"--verbose"},
                                                                 {"--tls-cert", "c.pem"},
                                                                 {"--tls-key", "k.pem"},
                                                                 {"--public-url", "ftp://h"}}) {
        EXPECT_THROW(parseHubOptions(bad), std::invalid_argument) << bad[0];
    }
}
