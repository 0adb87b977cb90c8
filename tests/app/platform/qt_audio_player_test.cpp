// The Qt Multimedia player where no sound server answers (the test programs point the client at
// none): it makes no audio output and a load reports that, instead of bringing the process down
// once it plays.

#include "platform/audio/qt_audio_player.h"

#include "support/await_task.h"

#include <QAudioDevice>
#include <QMediaDevices>

#include <gtest/gtest.h>

using namespace vellumora;
using vellumora::testing::awaitTask;

TEST(QtAudioPlayerWithoutOutputTest, LoadSaysThereIsNoOutput)
{
    ASSERT_TRUE(QMediaDevices::defaultAudioOutput().isNull());
    QtAudioPlayer player;
    const auto outcome = awaitTask(player.load(QUrl(QStringLiteral("http://127.0.0.1:9/a.mp3"))));
    EXPECT_EQ(outcome.failure, AudioPlayer::LoadOutcome::Failure::noOutput);
    EXPECT_FALSE(player.hasOutput());
    player.play();
    player.stop();
    EXPECT_FALSE(player.playing());
}
