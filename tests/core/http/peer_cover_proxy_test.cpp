// GET /api/peers/cover-proxy against peers on loopback: only saved peers, only their image covers,
// within a size limit and a deadline, and never more than a few fetches at once, so that slow
// peers cannot hold the local API's threads.

#include "http/catalogue_api_fixture.h"

#include "core/core_context.h"
#include "core/peers/peer_store.h"
#include "support/scripted_answer_server.h"

#include <cstdlib>
#include <thread>

using namespace vellumora;
using vellumora::testing::ScriptedAnswerServer;

namespace {

// A peer installation on loopback: its book record names a cover path on its API.
class FakePeer
{
public:
    FakePeer()
    {
        server_.Get(R"(/api/books/(\d+))", [this](const httplib::Request& r, httplib::Response& a) {
            ++requests_;
            if (r.matches[1] == "7")
                a.set_content(R"({"id": 7, "title": "T", "cover_url": "/api/covers/7.jpg"})",
                              "application/json");
            else if (r.matches[1] == "8")
                a.set_content(R"({"id": 8, "title": "T", "cover_url": "/api/../etc/passwd"})",
                              "application/json");
            else if (r.matches[1] == "11")
                a.set_content(R"({"id": 11, "cover_url": "/api/)" + std::string(200000, 'a') +
                                  R"("})",
                              "application/json");
            else if (r.matches[1] == "13" || r.matches[1] == "14")
                a.set_content(R"({"id": 1, "cover_url": "/api/covers/)" + r.matches[1].str() +
                                  R"(.jpg"})",
                              "application/json");
            else if (r.matches[1] == "9")
                a.set_content(R"({"id": 9, "title": "T", "cover_url": "/api/covers/9.txt"})",
                              "application/json");
            else if (r.matches[1] == "12")
                // A record without end: 300 MB of a title, as long as anyone reads.
                a.set_chunked_content_provider(
                    "application/json",
                    [sent = std::size_t{0}](std::size_t, httplib::DataSink& sink) mutable {
                        static const std::string start = R"({"id": 12, "title": ")";
                        static const std::string chunk(64 * 1024, 'a');
                        if (sent == 0)
                            sink.write(start.data(), start.size());
                        if (sent >= 300u * 1024 * 1024 || !sink.write(chunk.data(), chunk.size()))
                            return false;
                        sent += chunk.size();
                        return true;
                    });
            else
                a.status = 404;
        });
        server_.Get("/api/covers/7.jpg", [](const httplib::Request&, httplib::Response& a) {
            a.set_content(std::string("\xFF\xD8\xFF\xE0 jpeg", 9), "image/jpeg");
        });
        // Beyond the limit: announced, or sent without a length and without end.
        server_.Get("/api/covers/13.jpg", [](const httplib::Request&, httplib::Response& a) {
            a.set_content(std::string(10u * 1024u * 1024u + 1, 'x'), "image/jpeg");
        });
        server_.Get("/api/covers/14.jpg", [](const httplib::Request&, httplib::Response& a) {
            a.set_chunked_content_provider("image/jpeg", [](std::size_t, httplib::DataSink& sink) {
                static const std::string chunk(64 * 1024, 'x');
                return sink.write(chunk.data(), chunk.size());
            });
        });
        server_.Get("/api/covers/9.txt", [](const httplib::Request&, httplib::Response& a) {
            a.set_content("secret", "text/plain");
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~FakePeer()
    {
        server_.stop();
        thread_.join();
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
    int requests() const { return requests_; }

private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::atomic<int> requests_{0};
};

std::string proxyPath(const std::string& peerUrl, const std::string& bookId)
{
    return "/api/peers/cover-proxy?peer_url=" + httplib::detail::encode_query_param(peerUrl) +
           "&book_id=" + bookId;
}

class PeerCoverProxy : public vellumora::testing::CatalogueApiFixture
{
protected:
    void SetUp() override
    {
        ::setenv("VELLUMORA_ALLOW_LOOPBACK_PEERS", "1", 1);
        CatalogueApiFixture::SetUp();
    }
    void TearDown() override
    {
        CatalogueApiFixture::TearDown();
        ::unsetenv("VELLUMORA_ALLOW_LOOPBACK_PEERS");
    }

    void savePeer(const std::string& url, const std::string& status = "active")
    {
        core::peers::NewPeer peer;
        peer.name = "Peer at " + url;
        peer.url = url;
        peer.status = status;
        core::peers::PeerStore(*core::CoreContext::instance().database()).add(peer);
    }
};

} // namespace

TEST_F(PeerCoverProxy, FetchesOnlyASavedPeersImageCover)
{
    FakePeer peer;
    // Neither a stranger nor a blocked peer is asked.
    EXPECT_EQ(get(proxyPath(peer.url(), "7")).status, 403);
    savePeer(peer.url(), "blocked");
    EXPECT_EQ(get(proxyPath(peer.url(), "7")).status, 403);
    EXPECT_EQ(peer.requests(), 0);
    savePeer(peer.url());
    const auto cover = get(proxyPath(peer.url(), "7"));
    ASSERT_EQ(cover.status, 200);
    EXPECT_EQ(cover.text, std::string("\xFF\xD8\xFF\xE0 jpeg", 9));
    EXPECT_EQ(get(proxyPath(peer.url() + "/", "7")).status, 200);

    // The peer's record cannot steer the proxy outside its API, nor make it pass on other data.
    EXPECT_EQ(get(proxyPath(peer.url(), "8")).status, 404);
    EXPECT_EQ(get(proxyPath(peer.url(), "9")).status, 502);
    EXPECT_EQ(get(proxyPath(peer.url(), "10")).status, 404);
    // A cover path far beyond any real one is refused by its length, without deep recursion.
    EXPECT_EQ(get(proxyPath(peer.url(), "11")).status, 404);
    // A record larger than any book is cut off at its bound, not read whole.
    const auto endless = get(proxyPath(peer.url(), "12"));
    EXPECT_EQ(endless.status, 502);
    EXPECT_EQ(endless.body.value("error", ""), "The peer's book record is too large");

    const int asked = peer.requests();
    for (const auto& [url, id] :
         std::vector<std::pair<std::string, std::string>>{{"ftp://127.0.0.1:21", "7"},
                                                          {peer.url() + "/api/export", "7"},
                                                          {peer.url() + "?x=1", "7"},
                                                          {"http://user@127.0.0.1", "7"},
                                                          {"http://127.0.0.1:99999", "7"},
                                                          {"127.0.0.1:8000", "7"},
                                                          {"", "7"},
                                                          {"http://" + std::string(400, 'a'), "7"},
                                                          {"http://[::1", "7"},
                                                          {"http://-a.b", "7"},
                                                          {"http://a.b:", "7"},
                                                          {peer.url(), "7/../../api/export"},
                                                          {peer.url(), "-1"},
                                                          {peer.url(), ""}})
        EXPECT_EQ(get(proxyPath(url, id)).status, 400) << url << " " << id;
    EXPECT_EQ(peer.requests(), asked);

    // An unreachable peer.
    savePeer("http://127.0.0.1:1");
    EXPECT_EQ(get(proxyPath("http://127.0.0.1:1", "7")).status, 502);
}

// Twelve saved peers that send their record a byte every half second: a few fetches wait on them
// (until their deadline), the others are turned away at once, and the health check answers as
// quickly as ever.
TEST_F(PeerCoverProxy, TricklingPeersLeaveTheLocalApiAnswering)
{
    constexpr int kPeers = 12;
    std::vector<std::unique_ptr<ScriptedAnswerServer>> peers;
    for (int i = 0; i < kPeers; ++i) {
        peers.push_back(std::make_unique<ScriptedAnswerServer>(
            ScriptedAnswerServer::trickled(std::chrono::milliseconds(500))));
        savePeer(peers.back()->url());
    }
    std::vector<int> statuses(kPeers, -1);
    std::vector<std::thread> fetches;
    for (int i = 0; i < kPeers; ++i)
        fetches.emplace_back([&, i] {
            statuses[static_cast<std::size_t>(i)] =
                get(proxyPath(peers[static_cast<std::size_t>(i)]->url(), "7")).status;
        });
    // Until every fetch is either waiting on its peer or answered.
    const auto settled = [&] {
        int waiting = 0;
        for (const auto& peer : peers)
            waiting += peer->accepted();
        int refused = 0;
        for (const auto status : statuses)
            refused += status == 503;
        return waiting + refused == kPeers;
    };
    for (int i = 0; i < 500 && !settled(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(settled());

    for (int i = 0; i < 3; ++i) {
        const auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(get("/api/health").status, 200);
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(100));
    }
    // The peers hang up; the waiting fetches end.
    peers.clear();
    for (auto& fetch : fetches)
        fetch.join();
    EXPECT_EQ(std::count(statuses.begin(), statuses.end(), 503), kPeers - 4);
}

// A cover beyond the size limit is refused, whether it says its size or not.
TEST_F(PeerCoverProxy, ACoverBeyondTheLimitIsRefused)
{
    FakePeer peer;
    savePeer(peer.url());
    for (const char* book : {"13", "14"}) {
        const auto answer = get(proxyPath(peer.url(), book));
        EXPECT_EQ(answer.status, 502) << book;
        EXPECT_EQ(answer.body.value("error", ""), "The peer's cover is too large") << book;
    }
}
