// The audiobook state over the search and a loopback stand-in of the services: one search per
// book, the audio switch followed live, what a search without result and a failed one leave, and
// which connections allow streaming.

#include "providers/audio_provider.h"

#include "app/services/closed_port.h"
#include "app/support/audio_state_fixture.h"

#include <QSignalSpy>

using namespace vellumora;
using namespace vellumora::testing;
using Json = nlohmann::ordered_json;

namespace {

class AudioProviderTest : public AudioStateTest
{
protected:
    void catalogueHolds(const std::string& title)
    {
        services.librivox = [title](const httplib::Request&, httplib::Response& res) {
            res.set_content(AudiobookServices::librivoxAnswer(Json::array(
                                {AudiobookServices::librivoxBook("31", title, "English", "")})),
                            "application/json");
        };
    }
};

TEST_F(AudioProviderTest, OneSearchPerBookAndTheFoundListIsKept)
{
    catalogueHolds("Emma");
    AudioProvider& p = makeAudio();
    QSignalSpy notified(&p, &AudioProvider::changed);
    // Two blocks of the same book at once: one search.
    auto first = p.searchAudiobook(1, "Emma", std::nullopt, QStringLiteral("en"));
    EXPECT_TRUE(p.isSearching(1));
    const AudioResourcePtr second =
        awaitTask(p.searchAudiobook(1, "Emma", std::nullopt, QStringLiteral("en")));
    EXPECT_FALSE(second);
    const AudioResourcePtr found = awaitTask(std::move(first));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->sourceId, "31");
    EXPECT_EQ(services.requestsTo("librivox").size(), 1u);
    EXPECT_EQ(notified.count(), 2); // started, ended
    EXPECT_TRUE(p.hasSearched(1));
    EXPECT_FALSE(p.isSearching(1));

    // Stored: answered without a request.
    EXPECT_EQ(awaitTask(p.searchAudiobook(1, "Emma", std::nullopt, QStringLiteral("en"))), found);
    EXPECT_EQ(awaitTask(p.searchAudiobookMultiLang(1, "Emma", std::nullopt, {"en", "fr"})),
              QList<AudioResourcePtr>{found});
    EXPECT_EQ(services.requests().size(), 1u);

    p.clearBookCache(1);
    EXPECT_FALSE(p.hasSearched(1));
    EXPECT_TRUE(p.getAudioResources(1).isEmpty());
}

TEST_F(AudioProviderTest, NothingFoundIsStoredButAFailureIsNot)
{
    AudioProvider& p = makeAudio();
    EXPECT_FALSE(
        awaitTask(p.searchAudiobook(2, "Nobody's Book", std::nullopt, QStringLiteral("en"))));
    EXPECT_TRUE(p.hasSearched(2));
    EXPECT_TRUE(p.getAudioResources(2).isEmpty());
    const size_t sent = services.requests().size();
    EXPECT_FALSE(
        awaitTask(p.searchAudiobook(2, "Nobody's Book", std::nullopt, QStringLiteral("en"))));
    EXPECT_EQ(services.requests().size(), sent);

    // The services cannot be reached: nothing is stored, so the next visit searches again.
    AudiobookServices::pointHostsAt(QStringLiteral("http://127.0.0.1:%1").arg(closedPort()));
    EXPECT_TRUE(
        awaitTask(p.searchAudiobookMultiLang(3, "Gone", std::nullopt, {"en", "fr"})).isEmpty());
    EXPECT_FALSE(p.hasSearched(3));
    EXPECT_FALSE(p.isSearching(3));
    EXPECT_FALSE(awaitTask(p.searchAudiobook(3, "Gone", std::nullopt, QStringLiteral("en"))));
    EXPECT_FALSE(p.hasSearched(3));
}

TEST_F(AudioProviderTest, TheAudioSwitchIsFollowedLive)
{
    awaitTask(settings->setAudioEnabled(false));
    AudioProvider& p = makeAudio();
    QSignalSpy notified(&p, &AudioProvider::changed);
    EXPECT_FALSE(awaitTask(p.searchAudiobook(1, "Emma", std::nullopt, QStringLiteral("en"))));
    EXPECT_TRUE(
        awaitTask(p.searchAudiobookMultiLang(1, "Emma", std::nullopt, {"en", "fr"})).isEmpty());
    EXPECT_TRUE(services.requests().empty());
    EXPECT_EQ(notified.count(), 0);
    EXPECT_FALSE(p.hasSearched(1));

    awaitTask(settings->setAudioEnabled(true));
    EXPECT_TRUE(p.audioEnabled());
    EXPECT_EQ(notified.count(), 1);

    // Switched off while a search runs: what it has not sent yet stays here.
    services.delayMs = 150;
    auto running = p.searchAudiobook(4, "Persuasion Lost", std::nullopt, QStringLiteral("en"));
    waitUntil([this] { return !services.requests().empty(); });
    awaitTask(settings->setAudioEnabled(false));
    EXPECT_FALSE(awaitTask(std::move(running)));
    EXPECT_EQ(services.requests().size(), 1u);
    EXPECT_FALSE(p.hasSearched(4)); // cut short: not a search without result
}

TEST_F(AudioProviderTest, ConnectionsThatAllowStreaming)
{
    using K = ConnectionKind;
    EXPECT_TRUE(AudioProvider::allowsStreaming({K::wifi}));
    EXPECT_TRUE(AudioProvider::allowsStreaming({K::ethernet})); // a wired desktop
    EXPECT_TRUE(AudioProvider::allowsStreaming({K::unknown}));  // connected, medium not named
    EXPECT_TRUE(AudioProvider::allowsStreaming({K::mobile, K::wifi}));
    EXPECT_FALSE(AudioProvider::allowsStreaming({K::mobile}));
    EXPECT_FALSE(AudioProvider::allowsStreaming({K::bluetooth}));
    EXPECT_FALSE(AudioProvider::allowsStreaming({K::none}));

    connectivity.change({K::mobile});
    AudioProvider& p = makeAudio();
    EXPECT_FALSE(p.isWifiConnected());
    QSignalSpy notified(&p, &AudioProvider::changed);
    connectivity.change({K::mobile, K::bluetooth}); // no difference: no notification
    EXPECT_EQ(notified.count(), 0);
    connectivity.change({K::ethernet});
    EXPECT_TRUE(p.isWifiConnected());
    EXPECT_EQ(notified.count(), 1);
}

} // namespace
