// The audiobook block on a book's page, offscreen over the real core, the audiobook state and a
// loopback stand-in of the services, with scripted players: the search's row gives way to the
// player, the chapter list plays the chapter chosen, without an allowed connection the card opens
// the audiobook outside, and a refresh of the book's metadata empties the block.

#include "app/support/audiobook_services.h"
#include "app/support/fake_audio_player.h"
#include "app/support/fake_connectivity.h"
#include "app/support/recording_url_launcher.h"
#include "app/support/wait_until.h"
#include "app/ui/catalogue/details/book_details_fixture.h"
#include "app/ui/support/view_scene.h"

#include "providers/audio_provider.h"
#include "ui/audio/audio_section_controller.h"
#include "ui/frame/routing/route_page.h"

#include <QQuickItem>
#include <QQuickWindow>

using namespace vellumora;
using namespace vellumora::testing;
using Json = nlohmann::ordered_json;

namespace {

// Drives a real book page in an offscreen window and checks which form the audiobook block takes.
// SetUp scripts the catalogue and the feed, and show() builds the page's controller, hands it to a
// RoutePage and loads the screen. The test then finds items by name, emits their signals and reads
// their texts, while the script and the launcher record what was played or opened. The view
// follows the controllers with a delay, so checks come after waitShown() or settle().
class AudioSectionView : public BookDetailsTest
{
protected:
    void SetUp() override
    {
        BookDetailsTest::SetUp();
        awaitTask(settings->setAudioEnabled(true));
        scene_ = std::make_unique<ViewScene>(*settings);
        audio_ = std::make_unique<AudioProvider>(*settings, connectivity_);
        // The catalogue's answer names a feed on the loopback server itself, so the request for
        // the chapters comes back to the feed handler below.
        const std::string feed = services_.base().toStdString() + "/lv/rss/52";
        services_.delayMs = 200; // the search's row shows for a moment
        services_.librivox = [feed](const httplib::Request&, httplib::Response& res) {
            res.set_content(
                AudiobookServices::librivoxAnswer(Json::array(
                    {AudiobookServices::librivoxBook("52", "Kindred", "English", feed)})),
                "application/json");
        };
        services_.feed = [](const httplib::Request&, httplib::Response& res) {
            std::vector<AudiobookServices::FeedItem> items;
            // Four parts of twenty minutes each, with files 1.mp3 to 4.mp3; the test's chapter
            // count, titles and load addresses all follow from this numbering.
            for (int i = 1; i <= 4; ++i)
                items.push_back({"Part " + std::to_string(i),
                                 "http://h/" + std::to_string(i) + ".mp3", "0:20:00"});
            res.set_content(AudiobookServices::feedXml(items), "application/rss+xml");
        };
        // In milliseconds: 1,200,000 / 60,000 = 20 minutes, the same length the feed gives for a
        // part.
        script_->durationOnLoad = 1'200'000;
    }
    // Taken down from the view inwards: the window shows the route page, whose controller holds
    // the audio block, and that block refers to audio_. Resetting audio_ earlier would leave the
    // block with a dangling reference. The base fixture goes last because audio_ was built on its
    // settings.
    void TearDown() override
    {
        window_.reset();
        scene_.reset();
        routePage_.reset();
        audio_.reset();
        BookDetailsTest::TearDown();
    }

    void show(std::int64_t id)
    {
        page = std::make_unique<BookDetailsController>(deps(), id, std::nullopt);
        page->setAudio(new AudioSectionController(
            AudioSectionController::Deps{*audio_,
                                         launcher_,
                                         *snackBars,
                                         FakeAudioPlayer::factory(script_),
                                         [](const QString& key) { return key; },
                                         {"en"},
                                         QStringLiteral("en")}));
        RoutePage::Contents contents;
        contents.screen = QStringLiteral("BookDetailsScreen");
        routePage_ = std::make_unique<RoutePage>(contents);
        // Kept before release(), which leaves page null; the test still needs the controller to
        // call the refresh.
        details_ = page.get();
        routePage_->setController(page.release());
        QString error;
        window_ = scene_->showPage("BookDetailsScreen", routePage_.get(),
                                   QUrl::fromLocalFile(path("Scene.qml")), error);
        ASSERT_TRUE(window_) << error.toStdString();
    }
    static void settle(int ms = 100) { pauseFor(ms); }
    QQuickItem* shown(const char* name) const
    {
        return ViewScene::findShown(window_->contentItem(), name);
    }
    QQuickItem* waitShown(const char* name)
    {
        // Looks up to 80 times with 50 ms between, about four seconds, and returns as soon as the
        // item shows. After that the result is null, so callers assert on it.
        for (int i = 0; i < 80 && !shown(name); ++i)
            settle(50);
        return shown(name);
    }
    QString textOf(const char* name) const
    {
        QQuickItem* item = shown(name);
        // A marker instead of an empty string, so that a failed comparison tells an absent item
        // from one without text.
        return item ? item->property("text").toString() : QStringLiteral("<missing>");
    }

    AudiobookServices services_;
    FakeConnectivity connectivity_;
    RecordingUrlLauncher launcher_;
    // Shared with the players made by the factory, so the recorded calls can still be read once a
    // player has been replaced or removed.
    std::shared_ptr<FakeAudioPlayer::Script> script_ = std::make_shared<FakeAudioPlayer::Script>();
    std::unique_ptr<AudioProvider> audio_;
    std::unique_ptr<ViewScene> scene_;
    std::unique_ptr<RoutePage> routePage_;
    std::unique_ptr<QQuickWindow> window_;
    // Not owned: valid while routePage_ holds the controller.
    BookDetailsController* details_ = nullptr;
};

TEST_P(AudioSectionView, SearchingThenThePlayerThenTheCard)
{
    const auto id = awaitTask(api->createBook({{"title", "Kindred"},
                                               {"author", "Octavia E. Butler"},
                                               {"language", "en"},
                                               {"isbn", "9780807083697"}}))
                        .data["id"]
                        .get<std::int64_t>();
    show(id);
    // Can be caught because the answers are held back 200 ms while waitShown() looks every 50 ms.
    ASSERT_NE(waitShown("audioSearching"), nullptr) << "no searching row";
    ASSERT_NE(waitShown("audioPlayer"), nullptr) << "no player";
    EXPECT_EQ(shown("audioSearching"), nullptr);
    ASSERT_NE(waitShown("audioPlayPause"), nullptr);
    EXPECT_EQ(textOf("audioSourceLabel"), "LibriVox");
    EXPECT_EQ(textOf("audioDuration"), "20:00");
    EXPECT_EQ(textOf("audioChapterLabel"), "Chapter 1 of 4");
    EXPECT_EQ(shown("audioVersions"), nullptr); // one version: no chips

    // Emits the item's signal by name, so no mouse position or visible window is needed.
    QMetaObject::invokeMethod(shown("audioPlayPause"), "clicked");
    EXPECT_TRUE(script_->calls.contains("play"));

    // The chapter list plays the third part.
    QMetaObject::invokeMethod(shown("audioChapterSelector"), "clicked");
    // Rows count from zero: row 2 is the third chapter, hence "Chapter 3 of 4", "Part 3" and 3.mp3
    // below.
    QQuickItem* row = waitShown("chapterRow_2");
    ASSERT_NE(row, nullptr) << "the chapter list did not open";
    QMetaObject::invokeMethod(row, "clicked");
    // Waits two seconds at most (40 times 50 ms); the expectation after it then reports the label
    // actually reached.
    for (int i = 0; i < 40 && textOf("audioChapterLabel") != "Chapter 3 of 4"; ++i)
        settle(50);
    EXPECT_EQ(textOf("audioChapterLabel"), "Chapter 3 of 4");
    EXPECT_EQ(textOf("audioChapterTitle"), "Part 3");
    EXPECT_TRUE(script_->calls.contains("load http://h/3.mp3"));

    // On a mobile connection the card takes the player's place; its button opens the audiobook.
    connectivity_.change({ConnectionKind::mobile});
    // An item's absence cannot be waited for with waitShown(), so the view gets a fixed pause
    // before the checks.
    settle();
    EXPECT_EQ(shown("audioPlayer"), nullptr);
    ASSERT_NE(shown("audioWifiRequired"), nullptr);
    EXPECT_EQ(textOf("audioCardSource"), "LibriVox");
    QMetaObject::invokeMethod(shown("audioOpenOutside"), "clicked");
    ASSERT_EQ(launcher_.opened.size(), 1);
    // The first part's address although the third was playing: the card opens the audiobook's own
    // address, not the current chapter.
    EXPECT_EQ(launcher_.opened[0], QUrl("http://h/1.mp3"));

    // Refreshing the book's metadata forgets what was found: the block empties.
    ASSERT_TRUE(audio_->hasSearched(id));
    // The stored result is gone as soon as this task ends; the pause further down is for the view
    // alone.
    awaitTask(details_->refreshBookMetadata());
    EXPECT_FALSE(audio_->hasSearched(id));
    settle();
    EXPECT_EQ(shown("audioSection"), nullptr);
}

// The base fixture's tests take a mode as parameter; this suite runs in one mode, named by
// modeName. Without an instantiation GoogleTest would have no case to run.
INSTANTIATE_TEST_SUITE_P(Core, AudioSectionView, ::testing::Values(true), modeName);

} // namespace
