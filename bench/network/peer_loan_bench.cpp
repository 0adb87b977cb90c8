// links: vellumora_scenario_installations
// A loan between two libraries as a user sees it: from B's borrow request to the borrowed copy on
// B's borrowed tab, A accepting by hand in between, each library its own vellumora-core process
// with the hub of this build (HTTPS) on loopback. Over a direct connection (A's peer listener) and
// over the relay (A has no address: the request, and A's answer, go through the mailboxes). Each
// iteration lends one more book; counters "min_ms", "median_ms", "max_ms" over the iterations
// (the time Google Benchmark reports is their mean).

#include "support/installation.h"

#include <benchmark/benchmark.h>
#include <httplib.h>

#include <algorithm>
#include <thread>

using namespace vellumora::scenarios;

namespace {

using Clock = std::chrono::steady_clock;

bool waitFor(const std::function<bool()>& done,
             std::chrono::seconds limit = std::chrono::seconds(30))
{
    const auto deadline = Clock::now() + limit;
    while (!done()) {
        if (Clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

Json copy(const Json& from, std::initializer_list<const char*> keys, Json into)
{
    for (const char* key : keys)
        if (from.contains(key) && from[key].is_string())
            into[key] = from[key];
    return into;
}

constexpr std::initializer_list<const char*> kKeys = {"library_uuid",      "ed25519_public_key",
                                                      "x25519_public_key", "relay_url",
                                                      "mailbox_id",        "relay_write_token"};

// B connects to A as the invite acceptance screen does; answers B's id for A.
std::int64_t connect(const Installation& b, const Installation& a, bool direct)
{
    if (!direct) {
        const auto saved = b.post("/api/peers/connect",
                                  copy(a.config(), kKeys, {{"name", a.name()}, {"url", ""}}));
        const auto id = saved.body.value("id", std::int64_t{0});
        b.post("/api/peers/" + std::to_string(id) + "/connection_request");
        return id;
    }
    httplib::Client listener(a.url());
    const auto answer = listener.Post(
        "/api/peers/incoming",
        copy(b.config(), kKeys, {{"name", b.name()}, {"url", b.url()}}).dump(), "application/json");
    const auto answered = Json::parse(answer->body);
    return b
        .post("/api/peers/connect", copy(answered, kKeys, {{"name", a.name()}, {"url", a.url()}}))
        .body.value("id", std::int64_t{0});
}

void lendOneBookAtATime(benchmark::State& state, bool direct)
{
    ScenarioHub hub;
    Installation a("Library A", hub,
                   {.address = direct ? std::optional<std::string>("127.0.0.2") : std::nullopt});
    Installation b("Library B", hub, {.address = "127.0.0.3"});
    a.setModules({"network"}); // no validation: B is active once it proved its key
    const int books = static_cast<int>(state.max_iterations) + 1;
    for (int i = 0; i < books; ++i) {
        const auto made = a.post("/api/books", {{"title", "Book " + std::to_string(i)},
                                                {"isbn", "97800000" + std::to_string(10000 + i)},
                                                {"owned", true}});
        a.post("/api/copies",
               {{"book_id", made.body.contains("id") ? made.body["id"] : made.body["book"]["id"]},
                {"status", "available"}});
    }
    const auto aOnB = connect(b, a, direct);
    if (!waitFor([&] {
            for (const auto& peer : a.get("/api/peers").body.value("data", Json::array()))
                if (peer.value("status", "") == "active")
                    return true;
            return false;
        })) {
        state.SkipWithError("B never became active on A");
        return;
    }

    std::vector<double> ms;
    int next = 0;
    for (auto _ : state) {
        const auto title = "Book " + std::to_string(next);
        const auto isbn = "97800000" + std::to_string(10000 + next);
        ++next;
        const auto started = Clock::now();
        b.post("/api/peers/request",
               {{"peer_id", aOnB}, {"book_isbn", isbn}, {"book_title", title}});
        std::int64_t incoming = 0;
        waitFor([&] {
            for (const auto& r : a.get("/api/peers/requests").body)
                if (r.value("book_title", "") == title)
                    incoming = r["id"].get<std::int64_t>();
            return incoming != 0;
        });
        a.put("/api/peers/requests/" + std::to_string(incoming), {{"status", "accepted"}});
        const bool held = waitFor([&] {
            for (const auto& c : b.get("/api/copies/borrowed").body.value("loans", Json::array()))
                if (c.value("title", "") == title)
                    return true;
            return false;
        });
        const double elapsed =
            std::chrono::duration<double, std::milli>(Clock::now() - started).count();
        if (!held) {
            state.SkipWithError("the borrowed copy never showed on B");
            return;
        }
        ms.push_back(elapsed);
        state.SetIterationTime(elapsed / 1000.0);
    }
    std::sort(ms.begin(), ms.end());
    state.counters["min_ms"] = ms.front();
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["max_ms"] = ms.back();
}

void LoanOverDirectConnection(benchmark::State& state)
{
    lendOneBookAtATime(state, true);
}
void LoanOverRelay(benchmark::State& state)
{
    lendOneBookAtATime(state, false);
}

} // namespace

BENCHMARK(LoanOverDirectConnection)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);
BENCHMARK(LoanOverRelay)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

BENCHMARK_MAIN();
