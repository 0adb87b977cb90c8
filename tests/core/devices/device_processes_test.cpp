// Two installations in two processes: this process's core offers a code, a headless core in its
// own process joins with it through its device listener, and the two exchange operations that
// wait for review on the receiving side.

#include "devices/device_listener_fixture.h"

#include "core/crypto/sodium_support.h"
#include "core/devices/sync/sync_queue.h"
#include "core/devices/sync/sync_review.h"
#include "support/core_process.h"

#include <gmock/gmock.h>

using namespace vellumora;
using namespace vellumora::testing;

namespace {

nlohmann::json getJson(std::uint16_t port, const std::string& path)
{
    httplib::Client client("127.0.0.1", port);
    const auto response = client.Get(path);
    return response ? nlohmann::json::parse(response->body, nullptr, false) : nullptr;
}

class DeviceProcesses : public DeviceListenerFixture
{
protected:
    void SetUp() override
    {
        DeviceListenerFixture::SetUp();
        laptop.emplace(std::vector<std::string>{"--db", laptopDb.string(), "--port", "0",
                                                "--print-port", "--library-uuid", "library-1"});
        const auto [status, state] = postJson(laptop->port(), "/api/devices/listener",
                                              {{"address", "127.0.0.1"}, {"port", 0}});
        ASSERT_EQ(status, 200) << state.dump();
        laptopListener = "http://127.0.0.1:" + std::to_string(state["port"].get<int>());
    }

    // What the laptop's application asks its core with the code typed from this screen.
    std::pair<int, nlohmann::json> join(const std::string& code)
    {
        return postJson(laptop->port(), "/api/devices/pair/join",
                        {{"peer_url", listenerUrl()},
                         {"code", code},
                         {"device_name", "Laptop"},
                         {"name", "Office PC"}});
    }

    // Both users saw the same check code and confirm it on their side.
    void confirmBoth(const nlohmann::json& joined)
    {
        for (const auto& device : core.call<protocol::DeviceListLinked>())
            core.call<protocol::DeviceConfirmLinked>(device.id);
        const auto confirmed = postJson(
            laptop->port(), "/api/devices/" + std::to_string(joined["id"].get<int>()) + "/confirm",
            nlohmann::json::object());
        EXPECT_EQ(confirmed.first, 200) << confirmed.second.dump();
    }

    // Pairs the laptop with the code shown here and confirms it on both sides; the laptop's
    // device id here.
    std::int32_t linkTheLaptop()
    {
        const auto [status, answer] = join(offerCode());
        EXPECT_EQ(status, 200) << answer.dump();
        confirmBoth(answer);
        const auto devices = core.call<protocol::DeviceListLinked>();
        return devices.empty() ? 0 : devices[0].id;
    }

    std::array<std::int64_t, 3> sync(const std::string& direction, std::int32_t deviceId)
    {
        const auto [status, answer] =
            postJson(localPort, "/api/devices/sync/" + std::to_string(deviceId),
                     {{"direction", direction}, {"peer_url", laptopListener}});
        EXPECT_EQ(status, 200) << answer.dump();
        return {answer.value("sent_count", -1), answer.value("received_count", -1),
                answer.value("pending_review_count", -1)};
    }

    TempDir laptopDir;
    std::filesystem::path laptopDb = laptopDir.path() / "laptop.db";
    std::optional<CoreProcess> laptop;
    std::string laptopListener;
};

} // namespace

TEST_F(DeviceProcesses, PairWithTheCodeThenExchangeOperationsForReview)
{
    const auto code = offerCode();
    // A wrong code is refused and links nothing.
    const std::string wrong = code == "000000" ? "000001" : "000000";
    EXPECT_EQ(join(wrong).first, 403);
    EXPECT_TRUE(core.call<protocol::DeviceListLinked>().empty());

    const auto [status, answer] = join(code);
    ASSERT_EQ(status, 200) << answer.dump();
    EXPECT_EQ(join(code).first, 403) << "a code is good for one device";
    const auto devices = core.call<protocol::DeviceListLinked>();
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0].name, "Laptop");
    EXPECT_FALSE(devices[0].confirmed);
    // Both screens show the same code.
    EXPECT_EQ(devices[0].checkCode, answer["check_code"].get<std::string>());
    confirmBoth(answer);

    // A book made here waits for review on the laptop.
    createBook("Dune");
    EXPECT_EQ(sync("push", devices[0].id), (std::array<std::int64_t, 3>{1, 0, 0}));
    {
        auto database = core::store::Database::open(laptopDb);
        const auto pending = core::devices::SyncQueue(*database).pendingReview();
        ASSERT_EQ(pending.size(), 1u);
        EXPECT_EQ(pending[0].entityType, "book");
        EXPECT_EQ(pending[0].source, "device:Office PC");
    }

    // Books made on the laptop come back here for review and apply once approved, also the one
    // whose number on the laptop is that of another book here: the books of both are kept.
    httplib::Client laptopApi("127.0.0.1", laptop->port());
    for (const auto* title : {"Solaris", "Ubik"})
        ASSERT_EQ(
            laptopApi
                .Post("/api/books", nlohmann::json{{"title", title}}.dump(), "application/json")
                ->status,
            201);
    EXPECT_EQ(sync("pull", devices[0].id), (std::array<std::int64_t, 3>{0, 2, 2}));
    EXPECT_EQ(core.call<protocol::DeviceSyncApproveAll>(), 2u);
    std::vector<std::string> titles;
    for (const auto& book :
         core.call<protocol::GetAllBooks>(protocol::Unset{}, std::nullopt, std::nullopt))
        titles.push_back(book.title);
    EXPECT_THAT(titles, ::testing::UnorderedElementsAre("Dune", "Solaris", "Ubik"));
    EXPECT_TRUE(core.call<protocol::DeviceSyncPendingReview>().empty());
}

// A long book list imported here is logged as its rows were; pushed to the laptop, reviewed and
// approved there, it gives the laptop the same books with the same fields, numbers and places.
TEST_F(DeviceProcesses, ALongImportReplaysOnTheLinkedDeviceToTheSameBooks)
{
    const std::int32_t laptopId = linkTheLaptop();
    ASSERT_NE(laptopId, 0);
    std::string csv = "Title,Author,ISBN,Publisher,Year\n";
    for (int i = 1; i <= 400; ++i)
        csv += "\"Vol. " + std::to_string(i) + ", \"\"Saga\"\"\",Author " + std::to_string(i % 9) +
               ",97800000" + std::to_string(10000 + i) + ",Éditions " + std::to_string(i % 4) +
               "," + std::to_string(1900 + i % 120) + "\n";
    httplib::Client api("127.0.0.1", localPort);
    httplib::MultipartFormDataItems form = {{"file", csv, "list.csv", "text/csv"}};
    const auto imported = api.Post("/api/import/file", form);
    ASSERT_TRUE(imported);
    ASSERT_EQ(imported->status, 200) << imported->body;

    // Each book and its copy.
    EXPECT_EQ(sync("push", laptopId), (std::array<std::int64_t, 3>{800, 0, 0}));
    {
        auto database = core::store::Database::open(laptopDb);
        EXPECT_EQ(core::devices::SyncReview(*database).approveAll(), 800u);
    }
    const auto fieldsOf = [](const nlohmann::json& books) {
        std::vector<std::string> rows;
        for (const auto& b : books)
            rows.push_back(nlohmann::json{b["id"], b["title"], b["author"], b["isbn"],
                                          b["publisher"], b["publication_year"], b["owned"],
                                          b["private"], b["added_at"]}
                               .dump());
        return rows;
    };
    const auto here = fieldsOf(getJson(localPort, "/api/books")["books"]);
    ASSERT_EQ(here.size(), 400u);
    EXPECT_EQ(fieldsOf(getJson(laptop->port(), "/api/books")["books"]), here)
        << "the same books in the same list order";
    const auto copies = getJson(laptop->port(), "/api/books/400/copies")["copies"];
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies[0]["status"], "available");
}
