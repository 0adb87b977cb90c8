#include "support/core_fixture.h"

#include <set>
#include <thread>

using namespace vellumora;

using ConcurrentCalls = vellumora::testing::CoreFixture;

// Calls arrive on several worker threads at once: writes must neither fail with a busy database
// nor lose each other, and reads must see consistent lists while the writes go on.
TEST_F(ConcurrentCalls, ManyThreadsWriteAndReadAtOnce)
{
    const auto shelf = core.call<protocol::CreateTag>(std::string("Busy"), std::nullopt);
    constexpr int kThreads = 8;
    constexpr int kBooksEach = 40;
    std::vector<std::thread> threads;
    std::vector<std::vector<std::int32_t>> created(kThreads);
    std::atomic<int> failures{0};
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            vellumora::testing::CoreHarness caller;
            try {
                for (int i = 0; i < kBooksEach; ++i) {
                    const auto book = caller.call<protocol::CreateBook>(bookNamed(
                        "t" + std::to_string(t) + "-" + std::to_string(i), R"(["Busy"])"));
                    created[t].push_back(*book.id);
                    caller.call<protocol::CreateBookNote>(*book.id, std::string("note"), i);
                    const auto listed = caller.call<protocol::GetAllBooks>(
                        protocol::Unset{}, std::nullopt, std::string("Busy"));
                    const auto counted = caller.call<protocol::GetAllTags>().front().count;
                    // Our own books are there; the list and the count never go backwards.
                    if (listed.size() < created[t].size() ||
                        counted < static_cast<std::int64_t>(created[t].size()))
                        ++failures;
                }
            } catch (const std::exception& e) {
                ADD_FAILURE() << e.what();
                ++failures;
            }
        });
    }
    for (auto& th : threads)
        th.join();

    EXPECT_EQ(failures.load(), 0);
    std::set<std::int32_t> ids;
    for (const auto& list : created)
        ids.insert(list.begin(), list.end());
    EXPECT_EQ(ids.size(), static_cast<std::size_t>(kThreads * kBooksEach));
    EXPECT_EQ(core.call<protocol::CountBooks>(), kThreads * kBooksEach);
    EXPECT_EQ(core.call<protocol::GetAllTags>().front().count, kThreads * kBooksEach);
    EXPECT_EQ(shelf.count, 0);
}
