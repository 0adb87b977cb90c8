// The audiobook player's controller on a scripted audio player: which address it starts with,
// the transport commands at the edges, the times it shows, the speed and the chapters.

#include "ui/audio/audio_player_controller.h"

#include "app/support/fake_audio_player.h"
#include "app/support/wait_until.h"
#include "support/await_task.h"
#include "support/log_capture.h"
#include "ui/catalogue/view_prompts.h"

#include <gtest/gtest.h>

using namespace vellumora;
using namespace vellumora::testing;

namespace {

// `i` counts from 0, as the player's index does, while the title counts from 1: `i` = 2 gives
// "ch_2" and "Chapter 3". An empty `url` stands for a chapter without its own address, and an
// empty `seconds` for an unknown length.
AudioChapter sampleAudioChapter(int i, QString url, std::optional<int> seconds = 60)
{
    return AudioChapter{QStringLiteral("ch_%1").arg(i), QStringLiteral("Chapter %1").arg(i + 1),
                        std::move(url), seconds, i};
}

AudioResourcePtr sampleAudioResource(std::optional<QString> stream,
                                     QList<AudioChapter> chapters = {},
                                     AudioSource source = AudioSource::librivox)
{
    auto r = std::make_shared<AudioResource>();
    r->bookId = 1;
    r->source = source;
    r->sourceId = QStringLiteral("id");
    r->title = QStringLiteral("Title");
    r->streamUrl = std::move(stream);
    // An empty list leaves `chapters` at its default, so a resource without chapters differs from
    // one that was given a list.
    if (!chapters.isEmpty())
        r->chapters = std::move(chapters);
    return r;
}

// The tests steer the fake player through a script that they share with it: they set its answers
// before `make()` and read the recorded calls afterwards.
class AudioPlayerControllerTest : public ::testing::Test
{
protected:
    std::unique_ptr<AudioPlayerController> make(AudioResourcePtr r)
    {
        // The controller takes over the fake player. The third argument counts requests to open
        // the browser, and the last returns the key in brackets, so tests can check which message
        // was chosen without loading translations.
        auto controller = std::make_unique<AudioPlayerController>(
            std::move(r), std::make_unique<FakeAudioPlayer>(script), [this] { ++opened; },
            [](const QString& key) { return "[" + key + "]"; });
        // Loading runs through the event loop. Waiting here means that a test sees the outcome of
        // the load as soon as `make()` returns.
        settle(*controller);
        return controller;
    }
    static void settle(AudioPlayerController& controller)
    {
        waitUntil([&controller] { return controller.settled(); }, 3000);
    }
    // The player belongs to the controller, so use this only after `make()` and while that
    // controller is alive.
    FakeAudioPlayer& player() { return *script->last; }

    std::shared_ptr<FakeAudioPlayer::Script> script = std::make_shared<FakeAudioPlayer::Script>();
    int opened = 0;
};

// An address with a known audio ending wins over the chapters. Otherwise the first chapter's
// address is taken, and without one there is nothing to stream. The ending is compared
// case-sensitively, so "A.MP3" falls through to the chapter.
TEST_F(AudioPlayerControllerTest, FirstAddress)
{
    const QString archiveItem = AudioServiceHosts::archiveItemPage("some_item");
    struct Case
    {
        const char* name;
        AudioResourcePtr resource;
        std::optional<QString> expected;
    };
    const Case cases[] = {
        {"mp3 stream",
         sampleAudioResource("http://h/a.mp3", {sampleAudioChapter(0, "http://h/c0.mp3")}),
         "http://h/a.mp3"},
        {"first chapter",
         sampleAudioResource("http://h/page", {sampleAudioChapter(0, "http://h/c0.mp3")}),
         "http://h/c0.mp3"},
        {"m4a stream, chapters without address",
         sampleAudioResource("http://h/a.m4a",
                             {sampleAudioChapter(0, ""), sampleAudioChapter(1, "")},
                             AudioSource::litteratureaudio),
         "http://h/a.m4a"},
        {"ogg stream", sampleAudioResource("http://h/a.ogg"), "http://h/a.ogg"},
        {"archive item page", sampleAudioResource(archiveItem, {}, AudioSource::archive),
         std::nullopt},
        {"capital ending, chapter",
         sampleAudioResource("http://h/A.MP3", {sampleAudioChapter(0, "http://h/c0.mp3")}),
         "http://h/c0.mp3"},
        {"capital ending, no chapter", sampleAudioResource("http://h/A.MP3"), std::nullopt},
        {"nothing", sampleAudioResource(std::nullopt), std::nullopt},
        {"empty stream", sampleAudioResource(QString()), std::nullopt},
    };
    // Calls the static function directly, so choosing the address is tested without a player or
    // the event loop.
    for (const Case& c : cases)
        EXPECT_EQ(AudioPlayerController::initialUrl(*c.resource), c.expected) << c.name;
}

TEST_F(AudioPlayerControllerTest, NothingToStreamShowsTheBrowserCardWithoutLoading)
{
    LogCapture log;
    // The item page is not an audio address. The other two end in ".mp3", so their ending would
    // qualify, and it is the scheme that keeps them from the player.
    for (const AudioResourcePtr& r :
         {sampleAudioResource(AudioServiceHosts::archiveItemPage("x"), {}, AudioSource::archive),
          sampleAudioResource(QStringLiteral("file:///etc/passwd.mp3")),
          sampleAudioResource(QStringLiteral("javascript:alert(1).mp3"))}) {
        // The script outlives each controller, so calls from an earlier round would spoil the
        // check that nothing was loaded.
        script->calls.clear();
        auto c = make(r);
        EXPECT_EQ(c->errorKind(), "browserOnly");
        EXPECT_FALSE(c->initialized());
        EXPECT_TRUE(script->calls.isEmpty()) << script->calls.join(", ").toStdString();
        c->openInBrowser();
    }
    // One browser request for each of the three resources: the controller passes the request on
    // even though it never loaded anything.
    EXPECT_EQ(opened, 3);
    EXPECT_EQ(log.count("Not streaming an address with scheme \"file\""), 1);
    // The log names the refused scheme but must not reveal the path behind it.
    EXPECT_EQ(log.count("/etc/passwd"), 0);
}

TEST_F(AudioPlayerControllerTest, LoadFailures)
{
    LogCapture log;
    // The script's answer has to be in place before `make()`, because the controller loads during
    // that call.
    script->answer = [](const QUrl&) {
        return AudioPlayer::LoadOutcome{AudioPlayer::LoadOutcome::Failure::failed,
                                        QStringLiteral("Could not open file")};
    };
    auto failed = make(sampleAudioResource("http://h/a.mp3"));
    EXPECT_EQ(failed->errorKind(), "failed");
    // The user sees a translated message, while the player's own error text goes to the log.
    EXPECT_EQ(failed->errorText(), "[audio_load_failed]");
    EXPECT_EQ(log.count("[AudioPlayerWidget] Init error: Could not open file"), 1);

    script->answer = [](const QUrl&) {
        return AudioPlayer::LoadOutcome{AudioPlayer::LoadOutcome::Failure::noOutput,
                                        QStringLiteral("No audio output device")};
    };
    // A missing output device has the same error kind as a failed load. Only the text tells the
    // two apart.
    auto silent = make(sampleAudioResource("http://h/a.mp3"));
    EXPECT_EQ(silent->errorKind(), "failed");
    EXPECT_EQ(silent->errorText(), "[audio_no_output]");
}

TEST_F(AudioPlayerControllerTest, TransportAtTheEdgesAndTimes)
{
    // Times are in milliseconds, so this is exactly one hour.
    script->durationOnLoad = 3'600'000;
    auto c = make(sampleAudioResource("http://h/a.mp3"));
    ASSERT_TRUE(c->initialized());
    EXPECT_FALSE(player().playing()); // loading does not play
    EXPECT_EQ(c->durationText(), "01:00:00");
    player().setPosition(3'599'000);
    // 3'599'000 ms are 3599 s, or 59 min 59 s. The hours appear only from one hour on, as in the
    // duration above.
    EXPECT_EQ(c->positionText(), "59:59");

    // 3'590'000 + 30'000 would be 3'620'000, which is past the end, so the jump is cut to the
    // duration.
    player().setPosition(3'590'000);
    c->forward(); // within the last 30 s: to the end
    EXPECT_EQ(player().position(), 3'600'000);
    // 5'000 - 10'000 would be negative, so the position stops at 0.
    player().setPosition(5'000);
    c->rewind(); // within the first 10 s: to the start
    EXPECT_EQ(player().position(), 0);
    // Away from the edges the full step applies: 45'000 - 10'000 = 35'000.
    player().setPosition(45'000);
    c->rewind();
    EXPECT_EQ(player().position(), 35'000);

    // The slider holds the position within the duration.
    player().setPosition(4'000'000);
    // Only the value shown is limited; the player itself reports 4'000'000 here.
    EXPECT_EQ(c->sliderValue(), 3'600'000);
    // The slider delivers fractions, which are cut off and not rounded: 1234.9 becomes 1234.
    c->seek(1234.9);
    EXPECT_EQ(player().position(), 1234);

    // An unknown duration counts as 0: forward goes to the start.
    player().setDuration(0);
    // 20'000 + 30'000 is limited to the duration of 0, so the position drops to the start.
    player().setPosition(20'000);
    c->forward();
    EXPECT_EQ(player().position(), 0);
    // The maximum stays at 1 even without a duration, which keeps the slider's range from being
    // empty.
    EXPECT_EQ(c->sliderMax(), 1);
    EXPECT_EQ(c->sliderValue(), 0);

    c->togglePlay();
    EXPECT_TRUE(player().playing());
    EXPECT_EQ(c->playIcon(), "pause");
    c->togglePlay();
    EXPECT_EQ(c->playIcon(), "play_arrow");
    // Buffering takes precedence over the play and pause icons; the player is paused at this
    // point.
    player().setProcessing(AudioPlayer::Processing::buffering);
    EXPECT_EQ(c->playIcon(), "hourglass_empty");

    EXPECT_EQ(AudioPlayerController::formatDuration(0), "00:00");
    // 754'999 ms count as 754 whole seconds, 12 × 60 + 34. The remaining 999 ms do not round up.
    EXPECT_EQ(AudioPlayerController::formatDuration(754'999), "12:34");
    // 360'000'000 ms are 100 hours. The hours neither wrap into days nor stop at two digits.
    EXPECT_EQ(AudioPlayerController::formatDuration(360'000'000), "100:00:00");
}

TEST_F(AudioPlayerControllerTest, SpeedShowsOnceThePlayerTookIt)
{
    // The fake takes 150 ms to accept a rate. The checks fall on both sides of that, after about
    // 50 ms and after about 300 ms.
    script->rateDelayMs = 150;
    auto c = make(sampleAudioResource("http://h/a.mp3"));
    EXPECT_EQ(c->speedText(), "1.0x");
    c->chooseSpeed(1.25);
    pauseFor(50);
    // The old speed stays on show until the player has accepted the new one, so the label never
    // runs ahead of the sound.
    EXPECT_EQ(c->speedText(), "1.0x");
    pauseFor(250);
    EXPECT_EQ(c->speedText(), "1.25x");
    EXPECT_TRUE(script->calls.contains("rate 1.25"));
    // Marks the current speed with a star, so one comparison covers the labels, their order and
    // the selection. Whole numbers keep one decimal, as in "2.0x".
    QStringList labels;
    for (const QVariant& s : c->speeds())
        labels << s.toMap().value("label").toString() +
                      (s.toMap().value("current").toBool() ? "*" : "");
    EXPECT_EQ(labels, (QStringList{"0.75x", "1.0x", "1.25x*", "1.5x", "1.75x", "2.0x"}));

    // In the interface language, its decimal separator.
    c->setLocale(parseLocaleTag("fr"));
    EXPECT_EQ(c->speedText(), "1,25x");
    EXPECT_EQ(c->speeds().value(0).toMap().value("label").toString(), "0,75x");
}

TEST_F(AudioPlayerControllerTest, ChaptersFromTheList)
{
    QList<AudioChapter> chapters;
    // Four chapters last 90 s and the fifth has no known length, so both ways of showing a row's
    // duration occur.
    for (int i = 0; i < 5; ++i)
        chapters << sampleAudioChapter(i, QStringLiteral("http://h/c%1.mp3").arg(i),
                                       i == 4 ? std::nullopt : std::optional(90));
    auto c = make(sampleAudioResource("http://h/feed", chapters));
    EXPECT_EQ(script->calls, QStringList{"load http://h/c0.mp3"});
    EXPECT_TRUE(c->showChapters());
    EXPECT_EQ(c->chapterTitle(), "Chapter 1");
    EXPECT_EQ(c->chapterLabel(), "Chapter 1 of 5");

    // The list answers the third row: stop, load, play, then the selector follows.
    script->calls.clear();
    // Stands in for the user: it checks the question's rows and then answers with row 2, counted
    // from 0.
    QObject::connect(c->prompts(), &ViewPrompts::requested,
                     [&](int serial, const QString& kind, const QVariantMap& args) {
                         EXPECT_EQ(kind, "chapters");
                         const QVariantList rows = args.value("rows").toList();
                         EXPECT_EQ(rows.size(), 5);
                         EXPECT_EQ(rows[4].toMap().value("duration"), ""); // unknown: not shown
                         EXPECT_EQ(rows[0].toMap().value("duration"), "01:30");
                         EXPECT_TRUE(rows[0].toMap().value("current").toBool());
                         // The answer is queued so that it arrives after this handler has returned
                         // and `pickChapter()` is waiting for it. `serial` is captured by value
                         // because the handler's arguments are gone by then.
                         QMetaObject::invokeMethod(
                             c->prompts(), [&, serial] { c->prompts()->answer(serial, 2); },
                             Qt::QueuedConnection);
                     });
    awaitTask(c->pickChapter());
    // The running chapter is stopped before the next one is loaded, and playback starts only after
    // the load.
    EXPECT_EQ(script->calls, (QStringList{"stop", "load http://h/c2.mp3", "play"}));
    EXPECT_EQ(c->currentChapterIndex(), 2);
    EXPECT_EQ(c->chapterTitle(), "Chapter 3");
    EXPECT_EQ(c->chapterLabel(), "Chapter 3 of 5");

    // A chapter that fails to load changes nothing; one out of range does nothing.
    LogCapture log;
    script->answer = [](const QUrl&) {
        return AudioPlayer::LoadOutcome{AudioPlayer::LoadOutcome::Failure::failed,
                                        QStringLiteral("gone")};
    };
    // Index 4 is valid, so the load is tried and fails. The selector stays on the chapter chosen
    // before.
    awaitTask(c->playChapterAt(4));
    EXPECT_EQ(c->currentChapterIndex(), 2);
    EXPECT_EQ(log.count("[AudioPlayerWidget] Error playing chapter: gone"), 1);
    script->calls.clear();
    // With five chapters the last index is 4, so 5 is turned away before the player gets any call,
    // even a stop.
    awaitTask(c->playChapterAt(5));
    EXPECT_TRUE(script->calls.isEmpty());
}

TEST_F(AudioPlayerControllerTest, ChaptersWithoutAddressesAndASingleChapter)
{
    // The chapters have no addresses of their own, and the single m4a stream is what gets loaded.
    auto french = make(sampleAudioResource("http://h/a.m4a",
                                           {sampleAudioChapter(0, ""), sampleAudioChapter(1, "")},
                                           AudioSource::litteratureaudio));
    script->calls.clear();
    // Without an address there is nothing to load for this chapter, so the player is left alone
    // and the index stays at 0.
    awaitTask(french->playChapterAt(1));
    EXPECT_TRUE(script->calls.isEmpty());
    EXPECT_EQ(french->currentChapterIndex(), 0);

    auto single =
        make(sampleAudioResource(std::nullopt, {sampleAudioChapter(0, "http://h/only.mp3")}));
    // One chapter leaves nothing to choose from, so the selector is hidden although the chapter's
    // address is the one that was loaded.
    EXPECT_FALSE(single->showChapters());
    EXPECT_TRUE(single->initialized());
}

} // namespace
