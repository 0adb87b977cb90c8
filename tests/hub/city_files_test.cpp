// The hub serves the city files of its folder as they are stored, a part at a time as the reader
// takes them: the same bytes whatever their length, and nothing for a country it has no file for.

#include "hub/hub_server.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>

namespace vellumora::hub {
namespace {

TEST(HubCityFiles, AreServedAsStoredWhateverTheirLength)
{
    const auto dir = std::filesystem::temp_directory_path() /
                     ("vellumora-hub-cities-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "cities");
    std::mt19937 random(7);
    // Shorter than a part, a whole number of parts, and parts and a bit.
    const std::vector<std::pair<std::string, std::size_t>> files = {
        {"SL", 1000}, {"BG", 4u << 18}, {"FR", (3u << 20) + 17}};
    for (const auto& [code, size] : files) {
        std::string bytes(size, '\0');
        for (auto& byte : bytes)
            byte = static_cast<char>(random());
        std::ofstream(dir / "cities" / (code + ".json.gz"), std::ios::binary) << bytes;
    }
    HubServerOptions options;
    options.databasePath = (dir / "hub.db").string();
    options.citiesDir = (dir / "cities").string();
    HubServer server(std::move(options));
    ASSERT_GT(server.bind("127.0.0.1", 0), 0);
    ASSERT_TRUE(server.start());
    httplib::Client client("127.0.0.1", server.port());
    client.set_decompress(false);
    for (const auto& [code, size] : files) {
        SCOPED_TRACE(code);
        std::ifstream stored(dir / "cities" / (code + ".json.gz"), std::ios::binary);
        const std::string expected((std::istreambuf_iterator<char>(stored)),
                                   std::istreambuf_iterator<char>());
        const auto answer = client.Get("/static/cities/" + code + ".json.gz");
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, 200);
        EXPECT_EQ(answer->get_header_value("Content-Length"), std::to_string(size));
        EXPECT_EQ(answer->get_header_value("Cache-Control"), "public, max-age=86400");
        EXPECT_TRUE(answer->body == expected) << answer->body.size() << " bytes";
    }
    const auto missing = client.Get("/static/cities/DE.json.gz");
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->status, 404);
    server.stop();
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace vellumora::hub
