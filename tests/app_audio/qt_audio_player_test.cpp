// The Qt Multimedia player against the private sound server of the audio_sink fixture (a null
// sink that plays at real speed): a tone served on loopback loads with its duration, seeks before
// playing, plays to its end, and what reached the sink is not silence; addresses that answer
// nothing fail to load.

#include "platform/audio/qt_audio_player.h"

#include "app/services/closed_port.h"
#include "app/support/await_task.h"
#include "app/support/tone_wav.h"
#include "app/support/wait_until.h"
#include "support/test_process.h"

#include <QAudioDevice>
#include <QElapsedTimer>
#include <QMediaDevices>

#include <gtest/gtest.h>
#include <httplib.h>

#include <cstdlib>
#include <thread>

using namespace vellumora;
using namespace vellumora::testing;
using Failure = AudioPlayer::LoadOutcome::Failure;

namespace {

class QtAudioPlayerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        tone_ = toneWav(3.0).toStdString();
        const auto serve = [this](const httplib::Request&, httplib::Response& res) {
            res.set_content(tone_, "audio/wav");
        };
        server_.Get("/tone.wav", serve);
        server_.Get("/chapters/tone.mp3", serve);

        server_.set_keep_alive_max_count(1);
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    void TearDown() override
    {
        server_.stop();
        thread_.join();
    }
    QUrl address(const char* path) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(QLatin1String(path)));
    }

    std::string tone_;
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
};

TEST_F(QtAudioPlayerTest, TheSoundServerOffersItsNullOutput)
{
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    ASSERT_FALSE(device.isNull()) << "PULSE_SERVER=" << qgetenv("PULSE_SERVER").toStdString();
    EXPECT_EQ(device.description(), "Null Output");
}

TEST_F(QtAudioPlayerTest, PlaysAServedToneToItsEnd)
{
    for (const char* path : {"/tone.wav", "/chapters/tone.mp3"}) {
        QtAudioPlayer player;
        const auto loaded = awaitTask(player.load(address(path)));
        ASSERT_TRUE(loaded.ok()) << path << ": " << loaded.error.toStdString();
        EXPECT_TRUE(player.hasOutput());
        waitUntil([&] { return player.duration() > 0; }, 2000);
        EXPECT_NEAR(player.duration(), 3000, 50) << path;
        player.seek(1500);
        waitUntil([&] { return player.position() == 1500; }, 1000);
        EXPECT_EQ(player.position(), 1500) << path;
    }

    // Played from the start, the position moves at real speed and the end arrives; the sink's
    // monitor hears the tone.
    TestProcess recorder;
    recorder.start(QStringLiteral("parec"),
                   {QStringLiteral("-d"), QStringLiteral("vellumora_null.monitor"),
                    QStringLiteral("--raw"), QStringLiteral("--format=s16le"),
                    QStringLiteral("--rate=8000"), QStringLiteral("--channels=1")});
    ASSERT_TRUE(recorder.waitForStarted(5000));
    QtAudioPlayer player;
    ASSERT_TRUE(awaitTask(player.load(address("/tone.wav"))).ok());
    QElapsedTimer clock;
    clock.start();
    player.play();
    EXPECT_TRUE(player.playing());
    waitUntil([&] { return player.position() > 1000; }, 5000);
    EXPECT_GT(player.position(), 1000);
    EXPECT_GE(clock.elapsed(), 800); // not faster than real time
    waitUntil([&] { return player.processing() == AudioPlayer::Processing::completed; }, 8000);
    EXPECT_EQ(player.processing(), AudioPlayer::Processing::completed);
    recorder.stop(std::chrono::seconds(3));
    const QByteArray heard = recorder.readAllStandardOutput();
    int loudest = 0;
    for (qsizetype i = 0; i + 1 < heard.size(); i += 2) {
        const auto sample = static_cast<std::int16_t>(qFromLittleEndian<std::uint16_t>(
            reinterpret_cast<const uchar*>(heard.constData() + i)));
        loudest = std::max(loudest, std::abs(int(sample)));
    }
    EXPECT_GT(heard.size(), 8000); // more than half a second recorded
    EXPECT_GT(loudest, 2000);
}

// How long the served tone takes from play to its end at the player's rate (the rate set before
// the source, as when a chapter follows a chosen speed).
qint64 toneEndsAfterMs(QtAudioPlayer& player, const QUrl& tone)
{
    EXPECT_TRUE(awaitTask(player.load(tone)).ok());
    QElapsedTimer clock;
    clock.start();
    player.play();
    waitUntil([&] { return player.processing() == AudioPlayer::Processing::completed; }, 10000);
    EXPECT_EQ(player.processing(), AudioPlayer::Processing::completed);
    return clock.elapsed();
}

TEST_F(QtAudioPlayerTest, TheRateHoldsForEverySource)
{
    QtAudioPlayer player;
    const qint64 normal = toneEndsAfterMs(player, address("/tone.wav"));
    awaitTask(player.setRate(2.0));
    const qint64 doubled = toneEndsAfterMs(player, address("/chapters/tone.mp3"));
    // 3 s of sound at twice the speed end 1.5 s sooner (the start and the end take their time
    // either way).
    EXPECT_LT(doubled, normal - 900) << "normal " << normal << " ms, doubled " << doubled << " ms";
}

TEST_F(QtAudioPlayerTest, AddressesWithoutAudioFailToLoad)
{
    QtAudioPlayer player;
    const auto missing = awaitTask(player.load(address("/nothing.mp3")));
    EXPECT_EQ(missing.failure, Failure::failed);
    const auto refused = awaitTask(player.load(
        QUrl(QStringLiteral("http://127.0.0.1:%1/a.mp3").arg(vellumora::testing::closedPort()))));
    EXPECT_EQ(refused.failure, Failure::failed);
    // A failed source plays nothing, also when told to (the backend would report PlayingState).
    player.play();
    pauseFor(300);
    EXPECT_FALSE(player.playing());
    EXPECT_EQ(player.processing(), AudioPlayer::Processing::idle);
}

} // namespace
