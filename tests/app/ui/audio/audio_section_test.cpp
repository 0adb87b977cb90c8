// The audiobook block of a book's page over the real audiobook state, a loopback stand-in of the
// services, a connection the test sets and scripted players: the languages it searches, one
// search per book, what it shows as the connection changes, the versions, searching again and
// opening outside.

#include "ui/audio/audio_section_controller.h"

#include "app/support/audio_state_fixture.h"
#include "app/support/fake_audio_player.h"
#include "app/support/recording_url_launcher.h"
#include "ui/audio/audio_player_controller.h"
#include "ui/elements/sheets/snack_bar_host.h"

using namespace vellumora;
using namespace vellumora::testing;
using Json = nlohmann::ordered_json;

namespace {

class AudioSectionTest : public AudioStateTest
{
protected:
    void TearDown() override
    {
        section.reset();
        AudioStateTest::TearDown();
    }

    AudioSectionController& open(std::int64_t id, const QString& title,
                                 std::optional<QString> language, QStringList userLanguages)
    {
        if (!audio)
            makeAudio();
        section = std::make_unique<AudioSectionController>(AudioSectionController::Deps{
            *audio, launcher, snackBars, FakeAudioPlayer::factory(script),
            [](const QString& key) { return key; }, std::move(userLanguages),
            QStringLiteral("de")});
        section->setBook(id, title, std::nullopt, std::move(language));
        return *section;
    }
    // Until the block settles on something other than the search.
    void settle()
    {
        waitUntil([this] {
            return section->state() != QLatin1String("searching") && !audio->isSearching(7) &&
                   services.requests().size() > 0;
        });
        pauseFor(20);
    }

    // The catalogue holds the title in these languages (ids 1, 2, …), each with one chapter.
    void catalogueHolds(const std::string& title, const std::vector<std::string>& languages)
    {
        Json books = Json::array();
        int id = 1;
        for (const std::string& language : languages) {
            books.push_back(AudiobookServices::librivoxBook(std::to_string(id), title, language,
                                                            services.base().toStdString() +
                                                                "/lv/rss/" + std::to_string(id)));
            ++id;
        }
        services.librivox = [books](const httplib::Request&, httplib::Response& res) {
            res.set_content(AudiobookServices::librivoxAnswer(books), "application/json");
        };
        services.feed = [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(AudiobookServices::feedXml(
                                {{"Part " + std::string(req.matches[1]),
                                  "http://h/" + std::string(req.matches[1]) + ".mp3", "0:30:00"}}),
                            "application/rss+xml");
        };
    }

    RecordingUrlLauncher launcher;
    SnackBarHost snackBars;
    std::shared_ptr<FakeAudioPlayer::Script> script = std::make_shared<FakeAudioPlayer::Script>();
    std::unique_ptr<AudioSectionController> section;
};

TEST_F(AudioSectionTest, LanguagesSearched)
{
    makeAudio();
    AudioSectionController::Deps deps{
        *audio,  launcher, snackBars,           FakeAudioPlayer::factory(script),
        nullptr, {},       QStringLiteral("it")};
    struct Case
    {
        std::optional<QString> book;
        QStringList user;
        QStringList expected;
    };
    const Case cases[] = {
        {"en", {"fr", "en"}, {"en", "fr"}},         {std::nullopt, {"pt-BR"}, {"pt"}},
        {"French", {"fr_CA", "eng"}, {"fr", "en"}}, {"", {}, {"it"}},
        {" Deu ", {"xx-YY"}, {"de", "xx"}},
    };
    for (const Case& c : cases) {
        deps.userLanguages = c.user;
        AudioSectionController block(deps);
        block.setBook(1, "T", std::nullopt, c.book);
        EXPECT_EQ(block.searchLanguages(), c.expected) << c.user.join(",").toStdString();
    }
}

TEST_F(AudioSectionTest, BookInEnglishReaderInFrenchAndEnglishSearchesBothOnce)
{
    catalogueHolds("Emma", {"English"});
    AudioSectionController& block = open(7, "Emma", QStringLiteral("en"), {"fr", "en"});
    settle();
    // One search over both languages: a catalogue request per language and the French site.
    EXPECT_EQ(services.requestsTo("librivox").size(), 2u);
    EXPECT_EQ(services.requestsTo("litteratureaudio").size(), 1u);
    EXPECT_EQ(block.state(), "player");
    ASSERT_TRUE(block.player());
    EXPECT_EQ(block.versions().size(), 1);

    // Another block of the same book in this run finds the stored list.
    services.clearRequests();
    AudioSectionController& again = open(7, "Emma", QStringLiteral("en"), {"fr", "en"});
    pauseFor(50);
    EXPECT_EQ(again.state(), "player");
    EXPECT_TRUE(services.requests().empty());
}

TEST_F(AudioSectionTest, NothingFoundShowsNothingAndSearchesNoMore)
{
    AudioSectionController& block = open(7, "Unknown Book", std::nullopt, {"en"});
    settle();
    EXPECT_EQ(block.state(), "hidden");
    EXPECT_TRUE(audio->hasSearched(7));
    const size_t sent = services.requests().size();
    EXPECT_EQ(services.requestsTo("litteratureaudio").size(), 0u); // one language, not French
    open(7, "Unknown Book", std::nullopt, {"en"});
    pauseFor(50);
    EXPECT_EQ(services.requests().size(), sent);

    // A refresh of the book's details forgets the result: the next visit searches again (and
    // meets the search's own memory of a fruitless search, so nothing is sent for a week).
    section->clearResults();
    EXPECT_FALSE(audio->hasSearched(7));
    open(7, "Unknown Book", std::nullopt, {"en"});
    waitUntil([this] { return audio->hasSearched(7); });
    EXPECT_TRUE(audio->hasSearched(7));
    EXPECT_EQ(services.requests().size(), sent);
}

TEST_F(AudioSectionTest, ModuleOffSendsNothing)
{
    awaitTask(settings->setAudioEnabled(false));
    AudioSectionController& block = open(7, "Emma", QStringLiteral("en"), {"en"});
    pauseFor(100);
    EXPECT_EQ(block.state(), "hidden");
    EXPECT_TRUE(services.requests().empty());
}

TEST_F(AudioSectionTest, TheConnectionDecidesBetweenPlayerAndCard)
{
    catalogueHolds("Emma", {"English"});
    AudioSectionController& block = open(7, "Emma", std::nullopt, {"en"});
    settle();
    ASSERT_EQ(block.state(), "player");
    AudioPlayerController* first = block.player();
    ASSERT_TRUE(first);
    EXPECT_EQ(script->calls.first(), "load http://h/1.mp3");

    connectivity.change({ConnectionKind::mobile});
    EXPECT_EQ(block.state(), "wifiRequired");
    EXPECT_FALSE(block.player());
    EXPECT_EQ(block.sourceLabel(), "LibriVox");
    EXPECT_TRUE(script->calls.contains("stop")); // the playback ended with the player

    // The card's button opens the audiobook's own address outside.
    block.openInBrowser();
    ASSERT_EQ(launcher.opened.size(), 1);
    EXPECT_EQ(launcher.opened[0], QUrl("http://h/1.mp3"));

    connectivity.change({ConnectionKind::ethernet});
    EXPECT_EQ(block.state(), "player");
    EXPECT_TRUE(block.player());
}

TEST_F(AudioSectionTest, VersionsAndSearchingAgain)
{
    catalogueHolds("Candide", {"English", "French", "German"});
    AudioSectionController& block = open(7, "Candide", std::nullopt, {"en", "fr", "de"});
    settle();
    ASSERT_EQ(block.state(), "player");
    QStringList labels;
    for (const QVariant& v : block.versions())
        labels << v.toMap().value("label").toString() +
                      (v.toMap().value("selected").toBool() ? "*" : "");
    EXPECT_EQ(labels,
              (QStringList{"English - LibriVox*", "French - LibriVox", "German - LibriVox"}));
    const QPointer<AudioPlayerController> first = block.player();
    EXPECT_EQ(first->resource().sourceId, "1");

    block.selectVersion(2);
    EXPECT_EQ(block.player()->resource().sourceId, "3");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull()); // replaced, with its playback
    EXPECT_TRUE(block.versions()[2].toMap().value("selected").toBool());

    // A long press offers to search again; the offer's action empties the block, searches once
    // and comes back on the first version.
    services.clearRequests();
    services.delayMs = 100;
    block.offerRefresh();
    EXPECT_EQ(snackBars.message(), "audio_refreshing");
    EXPECT_EQ(snackBars.actionLabel(), "audio_refresh");
    snackBars.runAction();
    EXPECT_EQ(block.state(), "hidden");
    waitUntil([&] { return block.state() == QLatin1String("searching"); });
    EXPECT_EQ(block.state(), "searching");
    settle();
    EXPECT_EQ(block.state(), "player");
    EXPECT_EQ(block.selectedIndex(), 0);
    EXPECT_EQ(block.player()->resource().sourceId, "1");
    EXPECT_EQ(services.requestsTo("litteratureaudio").size(), 1u); // one search
    EXPECT_EQ(services.requestsTo("archive").size(), 1u);
}

TEST_F(AudioSectionTest, OnlyWebAddressesAreOpened)
{
    services.archive = [](const httplib::Request& req, httplib::Response& res) {
        res.set_content(
            AudiobookServices::archiveAnswer(req, Json::array({Json{{"identifier", "the_item"}}}))
                .dump(),
            "application/json");
    };
    AudioSectionController& block = open(7, "Lonely", std::nullopt, {"en"});
    settle();
    ASSERT_EQ(block.state(), "player");
    // The archive's item page cannot be streamed: the player sends the user there.
    waitUntil([&] { return block.player()->settled(); });
    EXPECT_EQ(block.player()->errorKind(), "browserOnly");
    block.player()->openInBrowser();
    ASSERT_EQ(launcher.opened.size(), 1);
    EXPECT_EQ(launcher.opened[0].toString(), services.base() + "/ia/details/the_item");

    // A stream address that is no web address opens nothing (and plays nothing).
    auto local = std::make_shared<AudioResource>();
    local->source = AudioSource::litteratureaudio;
    local->streamUrl = QStringLiteral("file:///etc/passwd");
    script->calls.clear();
    AudioPlayerController player(
        local, std::make_unique<FakeAudioPlayer>(script),
        [&] { launcher.launch(*local->streamUrl); }, nullptr);
    player.openInBrowser();
    EXPECT_EQ(launcher.opened.size(), 1);
    EXPECT_TRUE(script->calls.isEmpty());
}

} // namespace
