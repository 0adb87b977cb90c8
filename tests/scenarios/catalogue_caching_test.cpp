// A library that does not let others keep its catalogue: its peers show it while it answers and
// keep nothing of it, and say why when it is gone.

#include "support/library_network.h"

namespace vellumora::scenarios {
namespace {

class CatalogueCaching : public Scenario
{
protected:
    Installation& a = add("Library A", {.address = "127.0.0.2"});
    Installation& b = add("Library B", {.address = "127.0.0.3"});

    Reply browse() const
    {
        return b.post("/api/peers/proxy_search", {{"peer_url", a.url()}, {"query", ""}});
    }
    Json keptOnB() const
    {
        return b.post("/api/peers/cached_books_by_url", {{"url", a.url()}}).body;
    }
};

TEST_F(CatalogueCaching, APeerThatForbidsKeepingItsCatalogueLeavesNoCopyBehind)
{
    addBookWithCopy(a, "Dune", "9780441013593");
    addBookWithCopy(a, "Solaris", "9780156027601");
    a.setModules({"network", "allow_library_caching"});
    connectOverNetwork(b, a);

    ASSERT_EQ(browse().body["books"].size(), 2u);
    EXPECT_EQ(keptOnB()["books"].size(), 2u) << "allowed: B keeps a copy for offline browsing";

    // A's user switches caching off: B still browses A, from what it reads, and keeps nothing.
    a.setModules({"network"});
    const auto live = browse();
    ASSERT_EQ(live.status, 200) << live.body.dump();
    EXPECT_EQ(live.body["books"].size(), 2u);
    EXPECT_EQ(live.body["caching_allowed"], false);
    EXPECT_TRUE(keptOnB()["books"].empty());
    EXPECT_EQ(keptOnB()["caching_allowed"], false);
    // Nor does the application's own store of what it read keep anything.
    const auto pushed =
        b.post("/api/peers/" + std::to_string(peerIdOf(b, "Library A")) + "/cache_books",
               {{"books", live.body["books"]}});
    EXPECT_EQ(pushed.body["cached"], 0);
    EXPECT_TRUE(keptOnB()["books"].empty());

    // A is gone: B has nothing to show and says why.
    a.crash();
    EXPECT_NE(browse().status, 200);
    EXPECT_TRUE(keptOnB()["books"].empty());
    EXPECT_EQ(keptOnB()["caching_allowed"], false);
}

TEST_F(CatalogueCaching, OursIsKeptOnlyWhileWeAllowIt)
{
    addBookWithCopy(b, "Dune", "9780441013593");
    b.setModules({"network"}); // B: caching off
    a.setModules({"network", "allow_library_caching"});
    connectOverNetwork(a, b);
    const auto read = a.post("/api/peers/proxy_search", {{"peer_url", b.url()}, {"query", ""}});
    ASSERT_EQ(read.status, 200) << read.body.dump();
    EXPECT_EQ(read.body["caching_allowed"], false);
    EXPECT_TRUE(a.post("/api/peers/cached_books_by_url", {{"url", b.url()}}).body["books"].empty());

    // B allows it again: A keeps its copy from the next read on.
    b.setModules({"network", "allow_library_caching"});
    ASSERT_EQ(a.post("/api/peers/proxy_search", {{"peer_url", b.url()}, {"query", ""}}).status,
              200);
    EXPECT_EQ(a.post("/api/peers/cached_books_by_url", {{"url", b.url()}}).body["books"].size(),
              1u);
}

} // namespace
} // namespace vellumora::scenarios
