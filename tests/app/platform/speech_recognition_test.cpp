// English dictation over the real recogniser: a recorded utterance ("go forward ten meters") goes
// in through the microphone seam, its words come out; what makes dictation unavailable.

#include "app/support/await_task.h"
#include "app/support/recorded_microphone.h"

#include "platform/audio/audio_source_microphone.h"
#include "platform/speech/pocketsphinx_recognizer.h"
#include "platform/speech/speech_decoder.h"

#include <QAudioDevice>
#include <QFile>
#include <QMediaDevices>
#include <QTest>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cmath>

using namespace vellumora;
using namespace vellumora::testing;

namespace {

const QString kSample = QStringLiteral(VELLUMORA_SPEECH_SAMPLE);

QByteArray recording()
{
    QFile in(kSample);
    if (!in.open(QIODevice::ReadOnly))
        return {};
    return in.readAll();
}

TEST(SpeechDecoder, TheRecordedUtteranceGivesItsWords)
{
    const QByteArray sound = recording();
    ASSERT_FALSE(sound.isEmpty()) << kSample.toStdString();
    SpeechDecoder decoder(SpeechDecoder::defaultModelDir());
    std::vector<std::string> phrases;
    // Fed as a microphone delivers it, in 100 ms blocks.
    for (qsizetype at = 0; at < sound.size(); at += 3200) {
        const QByteArray block = sound.mid(at, 3200);
        for (auto& phrase : decoder.feed(reinterpret_cast<const std::int16_t*>(block.constData()),
                                         std::size_t(block.size()) / 2))
            phrases.push_back(phrase);
    }
    if (auto last = decoder.finish())
        phrases.push_back(*last);
    ASSERT_EQ(phrases.size(), 1u);
    EXPECT_EQ(phrases[0], "go forward ten meters");
    EXPECT_FALSE(decoder.finish().has_value()) << "no phrase is open any more";

    EXPECT_THROW(SpeechDecoder("/nonexistent"), std::runtime_error);
    EXPECT_FALSE(SpeechDecoder::modelPresent("/nonexistent"));
}

struct Heard
{
    QStringList finals;
    QStringList errors;
    QStringList statuses;
};

QCoro::Task<bool> initialise(PocketSphinxRecognizer& recognizer, Heard& heard)
{
    bool available =
        co_await recognizer.initialize([&heard](QString message) { heard.errors << message; },
                                       [&heard](QString status) { heard.statuses << status; });
    co_return available;
}

TEST(SpeechRecognition, DictationHearsTheRecordingThroughTheMicrophone)
{
    QString language = QStringLiteral("en");
    PocketSphinxRecognizer recognizer([&] { return language; },
                                      RecordedMicrophone::factory(kSample),
                                      SpeechDecoder::defaultModelDir());
    Heard heard;
    ASSERT_TRUE(awaitTask(initialise(recognizer, heard)));

    recognizer.listen(QStringLiteral("en_EN"), [&](bool final, QString words) {
        if (final)
            heard.finals << words;
    });
    EXPECT_TRUE(recognizer.isListening());
    EXPECT_EQ(heard.statuses, QStringList({"listening"}));
    // The pause after the words ends the phrase: it comes while still listening.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !heard.finals.isEmpty(); }, 20000));
    EXPECT_EQ(heard.finals, QStringList({"go forward ten meters"}));
    awaitTask(recognizer.stop());
    EXPECT_FALSE(recognizer.isListening());
    EXPECT_EQ(heard.statuses.last(), "notListening");
    EXPECT_TRUE(heard.errors.isEmpty());

    // A stop before any sound reports nothing.
    heard = {};
    recognizer.listen(QStringLiteral("en_US"), [&](bool final, QString words) {
        if (final)
            heard.finals << words;
    });
    awaitTask(recognizer.stop());
    QTest::qWait(50);
    EXPECT_TRUE(heard.finals.isEmpty()) << "nothing was played before the stop";

    // Another dictation language is an error of the service, not a crash or a silent start.
    heard = {};
    recognizer.listen(QStringLiteral("fr_FR"), [](bool, QString) {});
    EXPECT_FALSE(recognizer.isListening());
    ASSERT_EQ(heard.errors.size(), 1);
    EXPECT_TRUE(heard.errors[0].contains("English")) << heard.errors[0].toStdString();

    // A second initialisation keeps the loaded model; another interface language is unavailable.
    EXPECT_TRUE(awaitTask(initialise(recognizer, heard)));
    language = QStringLiteral("fr");
    EXPECT_FALSE(awaitTask(initialise(recognizer, heard)));
}

TEST(SpeechRecognition, WithoutMicrophoneOrModelDictationIsUnavailable)
{
    Heard heard;
    PocketSphinxRecognizer noMicrophone(
        [] { return QStringLiteral("en"); },
        [] { return std::make_unique<RecordedMicrophone>(kSample, false); },
        SpeechDecoder::defaultModelDir());
    EXPECT_FALSE(awaitTask(initialise(noMicrophone, heard)));

    PocketSphinxRecognizer noModel([] { return QStringLiteral("en"); },
                                   RecordedMicrophone::factory(kSample), "/nonexistent");
    EXPECT_FALSE(awaitTask(initialise(noModel, heard)));
    noModel.listen(QStringLiteral("en_EN"), [](bool, QString) {});
    EXPECT_FALSE(noModel.isListening());

    // The system's own microphone: machines without one (CI) answer unavailable.
    if (!QMediaDevices::audioInputs().isEmpty())
        GTEST_SKIP() << "this machine has a microphone";
    EXPECT_FALSE(AudioSourceMicrophone().isAvailable());
    PocketSphinxRecognizer system([] { return QStringLiteral("en"); },
                                  AudioSourceMicrophone::factory(),
                                  SpeechDecoder::defaultModelDir());
    EXPECT_FALSE(awaitTask(initialise(system, heard)));
}

TEST(SpeechRecognition, MicrophoneSoundIsConvertedTo16kMono)
{
    // 48 kHz stereo floats: left at 0.5, right at -0.5 for 30 frames, then both at 0.5.
    QAudioFormat stereo;
    stereo.setSampleRate(48000);
    stereo.setChannelCount(2);
    stereo.setSampleFormat(QAudioFormat::Float);
    QByteArray data;
    const auto put = [&](float value) {
        const float le = qToLittleEndian(value);
        data.append(reinterpret_cast<const char*>(&le), 4);
    };
    for (int i = 0; i < 30; ++i) {
        put(0.5f);
        put(-0.5f);
    }
    for (int i = 0; i < 30; ++i) {
        put(0.5f);
        put(0.5f);
    }
    double position = 0;
    const QByteArray out = AudioSourceMicrophone::convert(data, stereo, position);
    ASSERT_EQ(out.size(), 20 * 2); // 60 frames at a third of the rate
    const auto sample = [&](int i) { return qFromLittleEndian<qint16>(out.constData() + i * 2); };
    EXPECT_EQ(sample(0), 0);
    EXPECT_EQ(sample(19), 16384);
    EXPECT_DOUBLE_EQ(position, 0.0);

    // A block that does not divide evenly carries its remainder into the next one.
    QAudioFormat mono8k;
    mono8k.setSampleRate(8000);
    mono8k.setChannelCount(1);
    mono8k.setSampleFormat(QAudioFormat::Int16);
    const QByteArray three(6, '\0');
    position = 0;
    EXPECT_EQ(AudioSourceMicrophone::convert(three, mono8k, position).size(), 6 * 2);
    EXPECT_DOUBLE_EQ(position, 0.0);

    // The recogniser's own format passes unchanged.
    QAudioFormat speech = mono8k;
    speech.setSampleRate(16000);
    EXPECT_EQ(AudioSourceMicrophone::convert(three, speech, position), three);
}

} // namespace
