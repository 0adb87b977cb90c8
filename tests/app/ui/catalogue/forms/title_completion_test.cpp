// The add form's title completion against a loopback search service: the three-character and
// 500 ms rules on a fake clock, the five-minute cache shared by case and padding, the dropped
// self-publisher, answers that arrive for an older text, and which cached results are editions
// of a picked work.

#include "app/services/api/api_service_fixture.h"
#include "support/fake_timers.h"

#include "services/api/api_service.h"
#include "services/catalogue/search_cache.h"
#include "ui/catalogue/forms/add_book_title_completion.h"
#include "utils/async/detached.h"

#include <QTest>

#include <chrono>
#include <mutex>
#include <thread>

using namespace vellumora;
using namespace vellumora::testing;
using nlohmann::ordered_json;

namespace {

// Drives a TitleCompletion with real HTTP requests to a loopback server, while the typing delay
// runs on fake timers and the age of cached answers on a settable clock. A typed text passes from
// query() through the timer and searchBooks to the route handler, and its answer comes back both
// as options() and as a cache entry. Only the delay is faked, so tests first advance the timers
// and then wait in the real event loop. The edition tests fill the cache by hand and send no
// search.
ordered_json result(const char* title, const char* author, const char* publisher = nullptr)
{
    ordered_json item{{"title", title}, {"author", author}};
    if (publisher)
        item["publisher"] = publisher;
    return item;
}

class TitleCompletionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The cache asks for the time through this lambda, so a test ages its entries by moving
        // `now`, without waiting.
        cache.setClockForTests([this] { return now; });
        api = std::make_unique<ApiService>(AuthService(), server.base());
        completion = std::make_unique<TitleCompletion>(TitleCompletionServices{
            [this](QString query) {
                return api->searchBooks(QStringLiteral("en"),
                                        BookSearch{.query = query, .autocomplete = true});
            },
            cache, timers, [] { return QStringLiteral("editions"); }});
    }

    // The answers of the search service: "slow" waits 400 ms, "fail" fails.
    void routes(httplib::Server& s)
    {
        s.Get("/api/integrations/search_unified",
              [this](const httplib::Request& req, httplib::Response& res) {
                  const std::string q = req.get_param_value("q");
                  {
                      // The handler runs on a server thread while the test reads the list. The
                      // lock covers only the recording, so a "slow" request sleeping below does
                      // not block searched().
                      std::lock_guard lock(mutex);
                      queries.push_back(q);
                      EXPECT_EQ(req.get_param_value("autocomplete"), "true");
                      EXPECT_EQ(req.get_param_value("lang"), "en");
                  }
                  // A real sleep, long enough for the test to type another text while this answer
                  // is still under way.
                  if (q == "slow")
                      std::this_thread::sleep_for(std::chrono::milliseconds(400));
                  // The query was recorded above, so searched() counts failed requests as well.
                  if (q == "fail") {
                      res.status = 500;
                      return;
                  }
                  // Every other query gets these three rows. The second is dropped for its
                  // publisher, while the third differs from it in case and stays, which leaves
                  // "Dune" and "Dune Messiah".
                  const ordered_json body = ordered_json::array(
                      {result("Dune", "Frank Herbert", "Ace"),
                       result("Dune", "Frank Herbert", "Independently Published"),
                       result("Dune Messiah", "Frank Herbert", "independently published")});
                  res.set_content(body.dump(), "application/json");
              });
    }
    // Returns a copy made under the lock, so callers can compare it while the server goes on
    // recording.
    std::vector<std::string> searched()
    {
        std::lock_guard lock(mutex);
        return queries;
    }
    QStringList shownTitles() const
    {
        QStringList titles;
        for (const QVariant& row : completion->options())
            titles << row.toMap().value("title").toString();
        return titles;
    }
    // Runs the Qt event loop until `done` holds, which lets network replies arrive. It does not
    // move the fake timers.
    bool waitFor(const std::function<bool()>& done) { return QTest::qWaitFor(done, 5000); }

    std::mutex mutex;
    std::vector<std::string> queries;
    // Declared after the mutex and the query list, so it is destroyed before them and its handler
    // cannot outlive what it writes to.
    LoopbackServer server{[this](httplib::Server& s) { routes(s); }};
    std::unique_ptr<ApiService> api;
    SearchCache cache;
    QDateTime now = QDateTime::currentDateTimeUtc();
    FakeTimers timers;
    // Declared last and therefore destroyed first, while the api, cache and timers it was built
    // with still exist.
    std::unique_ptr<TitleCompletion> completion;
};

} // namespace

TEST_F(TitleCompletionTest, SearchesOnceHalfASecondAfterTheThirdCharacterAndCachesFiveMinutes)
{
    completion->query("Du");
    EXPECT_FALSE(completion->searching());
    EXPECT_EQ(timers.pendingCount(), 0u) << "two characters start nothing";

    completion->query("Dun");
    EXPECT_TRUE(completion->searching());
    timers.advance(300);
    completion->query("Dune"); // typing on restarts the wait
    // By now 300 + 499 = 799 ms have passed since "Dun" but only 499 since "Dune". A delay that
    // was not restarted would already have sent a request.
    timers.advance(499);
    EXPECT_TRUE(searched().empty());
    timers.advance(1);
    ASSERT_TRUE(waitFor([&] { return !completion->searching(); }));
    EXPECT_EQ(searched(), std::vector<std::string>{"Dune"});
    // Only the exact self-publisher's name is dropped, from the offer and the cache alike.
    EXPECT_EQ(shownTitles(), QStringList({"Dune", "Dune Messiah"}));
    // The search was sent as "Dune", but its entry is found under the lower-case text.
    ASSERT_TRUE(cache.get("dune"));
    EXPECT_EQ(cache.get("dune")->size(), 2u);

    // The same text in another case or padding answers from the cache at once.
    completion->query("Du");
    // Two characters empty the offer, so the titles expected next can only come from the following
    // query.
    EXPECT_TRUE(shownTitles().isEmpty());
    completion->query("  DUNE ");
    EXPECT_EQ(shownTitles(), QStringList({"Dune", "Dune Messiah"}));
    EXPECT_EQ(timers.pendingCount(), 0u);
    EXPECT_FALSE(completion->searching());

    // One second past the five minutes. The fake timers are a separate clock, so the new search
    // still needs its own 500 ms below.
    now = now.addSecs(301);
    completion->query("dune");
    EXPECT_TRUE(completion->searching());
    timers.advance(500);
    ASSERT_TRUE(waitFor([&] { return searched().size() == 2; }));
}

TEST_F(TitleCompletionTest, AnAnswerForAnEarlierTextIsCachedButNotShown)
{
    completion->query("slow");
    timers.advance(500);
    // The request must have reached the server before the text changes, otherwise there would be
    // no late answer to test.
    ASSERT_TRUE(waitFor([&] { return searched().size() == 1; }));
    completion->query("slowe"); // waits its own 500 ms
    ASSERT_TRUE(waitFor([&] { return cache.get("slow").has_value(); }));
    // Gives the event loop another 20 ms, in which an answer wrongly put on offer would show up.
    QTest::qWait(20);
    EXPECT_TRUE(shownTitles().isEmpty());

    // A search waiting for an earlier text still runs when the text gets shorter.
    completion->query("abc");
    completion->query("ab");
    timers.advance(500);
    ASSERT_TRUE(waitFor([&] { return cache.get("abc").has_value(); }));
    QTest::qWait(20);
    EXPECT_TRUE(shownTitles().isEmpty());
}

TEST_F(TitleCompletionTest, AFailedSearchOffersNothingAndIsNotCached)
{
    completion->query("fail");
    timers.advance(500);
    // The recorded request proves that searching ended because of the failed answer and not before
    // anything was sent.
    ASSERT_TRUE(waitFor([&] { return !completion->searching() && searched().size() == 1; }));
    EXPECT_TRUE(shownTitles().isEmpty());
    EXPECT_FALSE(cache.get("fail")) << "typing it again asks again";
    completion->query("fai");
    completion->query("fail");
    timers.advance(500);
    ASSERT_TRUE(waitFor([&] { return searched().size() == 2; }));
}

TEST_F(TitleCompletionTest, EditionsAreCachedResultsOfTheSameTitleWithAFittingAuthor)
{
    const ordered_json picked = result("The Salt Road", "Mara Quill");
    cache.set("salt", ordered_json::array({
                          result("The Salt Road", "Quill, Mara", "Ace"), // fits
                          result("the salt road!", "M. Quill"),          // "m." not in it
                          result("The  Salt Road", ""),                  // unknown author
                          result("The Salt Róad", "Mara Quill"),         // another title
                          result("Salt Road", "Mara Quill"),             // another title
                          result("THE SALT ROAD", "mara quill-smith"),   // fits
                      }));
    QStringList authors;
    for (const ordered_json& e : completion->editionsOf(picked, " SALT "))
        authors << QString::fromStdString(e["author"].get<std::string>());
    // Three of the six rows remain, in cache order. Case, punctuation and doubled spaces in a
    // title do not matter, while an accent or a missing "The" makes it another title. An empty
    // author passes.
    EXPECT_EQ(authors, QStringList({"Quill, Mara", "", "mara quill-smith"}));

    // No cached search for the text, or nothing that matches: the pick alone.
    EXPECT_EQ(completion->editionsOf(picked, "never searched"), QList<ordered_json>{picked});
    cache.set("other", ordered_json::array({result("Another Book", "Mara Quill")}));
    EXPECT_EQ(completion->editionsOf(picked, "other"), QList<ordered_json>{picked});
}

TEST_F(TitleCompletionTest, APickWithSeveralEditionsAsksThePickerFirst)
{
    // Two rows with the same title and author, differing only in the publisher, are enough to make
    // the pick ask.
    cache.set("salt road", ordered_json::array({result("The Salt Road", "Mara Quill"),
                                                result("The Salt Road", "Mara Quill", "Ace")}));
    // One edition: the pick itself, at once; a waiting search is dropped.
    completion->query("Lonely");
    ASSERT_TRUE(completion->searching());
    const ordered_json lonely = result("Lonely", "Nobody");
    // Awaiting directly works only because this pick finishes without a question. With several
    // editions the task would wait for an answer that nobody gives.
    EXPECT_EQ(awaitTask(completion->pick(lonely, "Lonely")), lonely);
    EXPECT_FALSE(completion->searching());
    EXPECT_EQ(timers.pendingCount(), 0u);
    EXPECT_EQ(completion->editionPicker(), nullptr);

    for (const bool choose : {true, false}) {
        auto task = completion->pick(result("The Salt Road", "Mara Quill"), "salt road");
        // The outer optional tells whether the task has finished, the inner one is its result,
        // which is empty after a dismissal.
        std::optional<std::optional<ordered_json>> answer;
        // The task and the target are parameters and not captures, because a coroutine keeps its
        // parameters in its own frame while the captures would vanish with the temporary lambda.
        runDetached([](auto t, auto* out) -> QCoro::Task<void> {
            *out = co_await std::move(t);
        }(std::move(task), &answer));
        EditionPickerModel* picker = completion->editionPicker();
        ASSERT_NE(picker, nullptr);
        EXPECT_EQ(picker->title(), "The Salt Road");
        EXPECT_EQ(picker->author(), "MARA QUILL");
        // The cache lists the row without a publisher first. Sorting moves "Ace" to the front, and
        // select() without a further choice answers with that row.
        EXPECT_EQ(picker->sorted().first().value("publisher", ""), "Ace") << "publisher first";
        if (choose)
            picker->select();
        else
            picker->dismiss();
        // The coroutine writes into the local `answer`, so it has to finish before this round of
        // the loop ends.
        ASSERT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, 2000));
        if (choose)
            EXPECT_EQ(answer->value_or(ordered_json()).value("publisher", ""), "Ace");
        else
            EXPECT_FALSE(answer->has_value());
        EXPECT_EQ(completion->editionPicker(), nullptr);
    }
}
