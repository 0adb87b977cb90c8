// The target installation takes a copy of the source's library, as the link-device page does on
// both: the source offers a code, the target pairs with it, both users confirm the same check
// code, and the target pulls the copy and takes the library over. Everything between the two
// passes a proxy that keeps what it sees.

#include "support/library_network.h"
#include "support/recording_proxy.h"

#include <functional>

namespace vellumora::scenarios {
namespace {

class LibraryCopy : public Scenario
{
protected:
    void SetUp() override
    {
        addBookWithCopy(source, "The Quiet Orchard", "9780000000017");
        addBookWithCopy(source, "A Lantern for Winter", "9780000000024");
        ASSERT_EQ(
            source.post("/api/contacts", {{"name", "Ada Lovelace"}, {"type", "borrower"}}).status /
                100,
            2);
        addBookWithCopy(target, "Already Here", "9780000000031");
    }

    // The target pairs through `peerUrl` and both sides confirm; the target's id of the source.
    std::int64_t pairAndConfirm(const std::string& peerUrl)
    {
        const auto offer = source.post("/api/auth/pairing/code",
                                       {{"uuid", source.libraryUuid()}, {"device_name", "Desk"}});
        EXPECT_EQ(offer.status, 200) << offer.body.dump();
        code = offer.body.value("code", "");
        const auto joined =
            target.post("/api/devices/pair/join",
                        {{"peer_url", peerUrl}, {"code", code}, {"device_name", "Laptop"}});
        EXPECT_EQ(joined.status, 200) << joined.body.dump();
        const auto onSource =
            source.get("/api/devices?purpose=clone").body.value("devices", Json::array());
        EXPECT_EQ(onSource.size(), 1u);
        if (onSource.empty())
            return 0;
        EXPECT_EQ(onSource[0]["check_code"], joined.body["check_code"]);
        const auto id = joined.body.value("id", std::int64_t{0});
        EXPECT_EQ(
            source.post("/api/devices/" + std::to_string(onSource[0]["id"].get<int>()) + "/confirm")
                .status,
            200);
        EXPECT_EQ(target.post("/api/devices/" + std::to_string(id) + "/confirm").status, 200);
        return id;
    }

    std::vector<std::string> titlesOn(const Installation& on) const
    {
        std::vector<std::string> titles;
        const auto books = on.get("/api/books").body["books"];
        for (const auto& book : books)
            titles.push_back(book["title"].get<std::string>());
        std::sort(titles.begin(), titles.end());
        return titles;
    }

    Installation& source = add("Source Library", {.address = "127.0.0.2", .relay = false});
    Installation& target = add("Target Library", {.address = "127.0.0.3", .relay = false});
    std::string code;
};

TEST_F(LibraryCopy, NothingOfTheLibraryCrossesInClear)
{
    RecordingProxy proxy("127.0.0.4", source.url());
    const auto id = pairAndConfirm(proxy.url());
    ASSERT_NE(id, 0);
    const auto clonePath = "/api/devices/clone/" + std::to_string(id);
    const auto fetched = target.post(clonePath + "/fetch");
    ASSERT_EQ(fetched.status, 200) << fetched.body.dump();
    ASSERT_EQ(fetched.body["library_uuid"], source.libraryUuid());
    const auto taken = target.post(clonePath + "/commit", {{"library_uuid", source.libraryUuid()}});
    ASSERT_EQ(taken.status, 200) << taken.body.dump();
    EXPECT_EQ(taken.body["books"], 2);
    EXPECT_EQ(taken.body["contacts"], 1);

    EXPECT_EQ(titlesOn(target), (std::vector<std::string>{"A Lantern for Winter", "Already Here",
                                                          "The Quiet Orchard"}));
    EXPECT_EQ(target.config()["library_uuid"], source.libraryUuid());

    // The whole exchange went through the proxy, and it saw none of it.
    ASSERT_TRUE(proxy.saw("/api/devices/clone"));
    for (const std::string& secret : {std::string("The Quiet Orchard"), std::string("Ada Lovelace"),
                                      code, source.libraryUuid(), std::string("9780000000017")})
        EXPECT_FALSE(proxy.saw(secret)) << secret;
}

TEST_F(LibraryCopy, ACopyChangedOnTheWayIsRefusedAndLeavesTheTargetAsItWas)
{
    struct Case
    {
        const char* what;
        std::function<void(std::string&)> change;
    };
    const Case cases[] = {
        {"a byte changed", [](std::string& body) { body[body.size() / 2] ^= 0x01; }},
        {"cut short", [](std::string& body) { body.resize(body.size() - 50); }},
        {"without its end", [](std::string& body) { body.resize(body.size() - 108); }},
        {"bytes after its end", [](std::string& body) { body += "more"; }},
    };
    const auto before = titlesOn(target);
    const auto uuidBefore = target.config()["library_uuid"];
    for (const auto& c : cases) {
        RecordingProxy proxy("127.0.0.4", source.url(),
                             [&](const std::string& path, std::string& body) {
                                 if (path == "/api/devices/clone" && body.size() > 200)
                                     c.change(body);
                             });
        const auto id = pairAndConfirm(proxy.url());
        ASSERT_NE(id, 0) << c.what;
        const auto fetched = target.post("/api/devices/clone/" + std::to_string(id) + "/fetch");
        EXPECT_EQ(fetched.status, 502) << c.what << ": " << fetched.body.dump();
        EXPECT_EQ(target
                      .post("/api/devices/clone/" + std::to_string(id) + "/commit",
                            {{"library_uuid", source.libraryUuid()}})
                      .status,
                  409)
            << c.what << ": nothing is held to take";
        EXPECT_EQ(titlesOn(target), before) << c.what;
        EXPECT_EQ(target.config()["library_uuid"], uuidBefore) << c.what;
    }
}

// A copy many times what a socket holds (books with long summaries that do not pack) reaches the
// target whole, though the source stops its listener as soon as it has answered.
TEST_F(LibraryCopy, ALargeLibraryArrivesWhole)
{
    constexpr int kBooks = 200;
    std::uint32_t seed = 7;
    for (int i = 0; i < kBooks; ++i) {
        std::string summary(90000, ' ');
        for (auto& c : summary) {
            seed = seed * 1664525u + 1013904223u;
            c = static_cast<char>('a' + (seed >> 24) % 26);
        }
        const auto made = source.post("/api/books", {{"title", "Long Book " + std::to_string(i)},
                                                     {"author", "Scenario Author"},
                                                     {"summary", summary},
                                                     {"owned", true}});
        ASSERT_EQ(made.status / 100, 2) << made.body.dump();
    }
    // As a library not seen on the network: its listener runs only while the pairing needs it, and
    // stops once the copy is served.
    const auto port = source.get("/api/devices/listener").body["port"];
    ASSERT_EQ(source
                  .post("/api/devices/listener",
                        {{"address", "127.0.0.2"}, {"port", port}, {"discovery", false}})
                  .status,
              200);
    const auto id = pairAndConfirm(source.url());
    ASSERT_NE(id, 0);
    const auto clonePath = "/api/devices/clone/" + std::to_string(id);
    const auto fetched = target.post(clonePath + "/fetch");
    ASSERT_EQ(fetched.status, 200) << fetched.body.dump();
    const auto taken = target.post(clonePath + "/commit", {{"library_uuid", source.libraryUuid()}});
    ASSERT_EQ(taken.status, 200) << taken.body.dump();
    EXPECT_EQ(taken.body["books"], kBooks + 2);
    const auto summaries = queryRows(target, "SELECT length(summary) FROM books WHERE title LIKE "
                                             "'Long Book %'");
    ASSERT_EQ(summaries.size(), std::size_t{kBooks});
    for (const auto& row : summaries)
        EXPECT_EQ(row[0], std::optional<std::string>("90000"));
}

} // namespace
} // namespace vellumora::scenarios
