// Something on the way between two installations keeps a signed request and sends it again
// later, after the receiver restarted but within the request's clock window: the receiver
// remembers what it took, whether the request came from a linked device or a connected library.

#include "support/library_network.h"
#include "support/recording_proxy.h"

namespace vellumora::scenarios {
namespace {

// Each test has the laptop send through a RecordingProxy in front of the office, so a copy of the
// signed request exists outside both. The body's text is checked beside the 401 because the status
// alone could stand for another refusal.
class ReplayedRequests : public Scenario
{
protected:
    // The last request to `path` that passed `proxy`, sent again straight to `to`'s listener.
    static std::pair<int, std::string> replay(const RecordingProxy& proxy, const std::string& path,
                                              const Installation& to)
    {
        const auto passed = proxy.requests();
        // Searched from the back, so the newest match wins. The path must be equal, not just a
        // prefix: "/api/devices/sync/5" does not count as "/api/devices/sync".
        const auto it = std::find_if(passed.rbegin(), passed.rend(),
                                     [&](const httplib::Request& r) { return r.path == path; });
        // ADD_FAILURE marks the test failed but does not leave the function, so a pair is still
        // returned; its status 0 cannot equal the 401 the callers expect.
        if (it == passed.rend()) {
            ADD_FAILURE() << "no request to " << path << " passed";
            return {0, {}};
        }
        httplib::Client listener(to.url());
        listener.set_read_timeout(std::chrono::seconds(15));
        const auto answer = listener.send(*it);
        // Without any HTTP answer, such as on a refused connection or a read timeout, the status
        // is 0, so an office that is down is not mistaken for one that refused.
        return answer ? std::pair{answer->status, answer->body} : std::pair{0, std::string()};
    }

    Installation& office = add("Office", {.address = "127.0.0.2", .relay = false});
    Installation& laptop = add("Laptop", {.address = "127.0.0.3", .relay = false});
};

TEST_F(ReplayedRequests, ADevicesSyncIsTakenOnceAcrossARestart)
{
    RecordingProxy proxy("127.0.0.4", office.url());
    const auto offer = office.post("/api/devices/pairing/offer", {{"device_name", "Office PC"}});
    ASSERT_EQ(offer.status, 200) << offer.body.dump();
    const auto joined = laptop.post("/api/devices/pair/join", {{"peer_url", proxy.url()},
                                                               {"code", offer.body["code"]},
                                                               {"device_name", "Laptop"},
                                                               {"name", "Office PC"}});
    ASSERT_EQ(joined.status, 200) << joined.body.dump();
    const auto onOffice = office.get("/api/devices").body["devices"];
    ASSERT_EQ(onOffice.size(), 1u);
    ASSERT_EQ(
        office.post("/api/devices/" + std::to_string(onOffice[0]["id"].get<int>()) + "/confirm")
            .status,
        200);
    // Each side has its own id for the other: the office's came from its device list, the laptop's
    // comes from the join answer.
    const auto officeOnLaptop = std::to_string(joined.body["id"].get<int>());
    ASSERT_EQ(laptop.post("/api/devices/" + officeOnLaptop + "/confirm").status, 200);
    addBookWithCopy(laptop, "Dune", "9780441013593");
    const auto synced = laptop.post("/api/devices/sync/" + officeOnLaptop,
                                    {{"direction", "push"}, {"peer_url", proxy.url()}});
    ASSERT_EQ(synced.status, 200) << synced.body.dump();

    // Sent before the restart to show that a repeat is refused at all; the same request afterwards
    // shows that the office's memory of it outlived the restart.
    const auto before = replay(proxy, "/api/devices/sync", office);
    EXPECT_EQ(before.first, 401);
    EXPECT_NE(before.second.find("already received"), std::string::npos) << before.second;
    office.restart();
    const auto after = replay(proxy, "/api/devices/sync", office);
    EXPECT_EQ(after.first, 401) << "the office took the same request again after its restart";
    EXPECT_NE(after.second.find("already received"), std::string::npos) << after.second;
}

TEST_F(ReplayedRequests, ALibrarysBorrowRequestIsTakenOnceAcrossARestart)
{
    addBookWithCopy(office, "Dune", "9780441013593");
    RecordingProxy proxy("127.0.0.4", office.url());
    // The laptop's user opens the office's invite; the office is saved at the address on the way.
    ASSERT_NE(connectOverNetwork(laptop, office), 0);
    if (peerNamed(office, "Laptop").value("connection_status", "") != "active")
        approveConnection(office, "Laptop");
    const auto officeOnLaptop = peerIdOf(laptop, "Office");
    // The connection was made with the office's own address, so the saved URL is moved to the
    // proxy now; otherwise the borrow request would bypass it and replay() would find nothing.
    const auto moved =
        laptop.put("/api/peers/" + std::to_string(officeOnLaptop) + "/url", {{"url", proxy.url()}});
    ASSERT_EQ(moved.status, 200) << moved.body.dump();
    const auto asked = laptop.post(
        "/api/peers/request",
        {{"peer_id", officeOnLaptop}, {"book_isbn", "9780441013593"}, {"book_title", "Dune"}});
    ASSERT_EQ(asked.status, 200) << asked.body.dump();
    ASSERT_TRUE(requestFor(office, "incoming", "Dune").is_object());

    office.restart();
    const auto again = replay(proxy, "/api/peers/borrow", office);
    EXPECT_EQ(again.first, 401) << again.second;
    EXPECT_NE(again.second.find("already received"), std::string::npos) << again.second;
    const auto received = office.get("/api/peers/requests").body;
    // find gives the first "Dune" and rfind the last. A second request for the book would put
    // another "Dune" further on, and the two positions would differ.
    EXPECT_EQ(received.dump().find("Dune"), received.dump().rfind("Dune"))
        << "one request, not two: " << received.dump();
}

} // namespace
} // namespace vellumora::scenarios
