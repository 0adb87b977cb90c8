/*
 * Captures the default audio input and emits it as mono 16-bit blocks at the speech decoder's
 * rate. start picks a format and opens the device; each readyRead then runs read, which sends the
 * bytes through convert and emits the result, until stop takes it down. format_ and position_ are
 * set by start and hold for the whole recording, so resampling carries on from block to block.
 */
#include "platform/audio/audio_source_microphone.h"

#include "platform/speech/speech_decoder.h"

#include <QAudioDevice>
#include <QAudioSource>
#include <QMediaDevices>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace vellumora {

namespace {

QAudioFormat speechFormat()
{
    QAudioFormat format;
    format.setSampleRate(SpeechDecoder::kSampleRate);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    return format;
}

// One sample of one channel in [-1, 1].
float sampleAt(const char* frame, int channel, QAudioFormat::SampleFormat sampleFormat)
{
    switch (sampleFormat) {
    case QAudioFormat::UInt8:
        // Unsigned samples have their silence at 128: 0 becomes -1 and 255 becomes 127/128.
        return (static_cast<unsigned char>(frame[channel]) - 128) / 128.0f;
    case QAudioFormat::Int16:
        return qFromLittleEndian<qint16>(frame + channel * 2) / 32768.0f;
    case QAudioFormat::Int32:
        return float(qFromLittleEndian<qint32>(frame + channel * 4) / 2147483648.0);
    case QAudioFormat::Float:
        return qFromLittleEndian<float>(frame + channel * 4);
    default:
        return 0;
    }
}

} // namespace

AudioSourceMicrophone::AudioSourceMicrophone(QObject* parent) : Microphone(parent) {}

AudioSourceMicrophone::~AudioSourceMicrophone()
{
    stop();
}

MicrophoneFactory AudioSourceMicrophone::factory()
{
    return [] { return std::make_unique<AudioSourceMicrophone>(); };
}

bool AudioSourceMicrophone::isAvailable() const
{
    return !QMediaDevices::defaultAudioInput().isNull();
}

void AudioSourceMicrophone::start()
{
    const QAudioDevice device = QMediaDevices::defaultAudioInput();
    if (device.isNull())
        throw std::runtime_error("No microphone on this device");
    // The decoder's own format is preferred because convert then returns the data as it came.
    format_ = device.isFormatSupported(speechFormat()) ? speechFormat() : device.preferredFormat();
    if (format_.sampleFormat() == QAudioFormat::Unknown || format_.channelCount() < 1 ||
        format_.sampleRate() <= 0)
        throw std::runtime_error("The microphone offers no usable sound format");
    // A new recording begins at its first frame, not where the last one's resampling ended.
    position_ = 0;
    source_ = std::make_unique<QAudioSource>(device, format_);
    input_ = source_->start();
    if (!input_ || source_->error() != QAudio::NoError)
        throw std::runtime_error("The microphone could not start");
    connect(input_, &QIODevice::readyRead, this, &AudioSourceMicrophone::read);
    connect(source_.get(), &QAudioSource::stateChanged, this, [this](QAudio::State state) {
        if (state == QAudio::StoppedState && source_ && source_->error() != QAudio::NoError)
            emit failed(QStringLiteral("The microphone stopped (error %1)").arg(source_->error()));
    });
}

void AudioSourceMicrophone::stop()
{
    if (!source_)
        return;
    // Stopping is asked for: no failure to report.
    disconnect(source_.get(), nullptr, this, nullptr);
    if (input_)
        disconnect(input_, nullptr, this, nullptr);
    source_->stop();
    source_.reset();
    // The device belongs to the source and went with it; the null pointer makes read return early.
    input_ = nullptr;
}

void AudioSourceMicrophone::read()
{
    if (!input_)
        return;
    const QByteArray data = input_->readAll();
    if (data.isEmpty())
        return;
    const QByteArray pcm = convert(data, format_, position_);
    if (!pcm.isEmpty())
        emit samples(pcm);
}

QByteArray AudioSourceMicrophone::convert(const QByteArray& data, const QAudioFormat& format,
                                          double& position)
{
    if (format == speechFormat())
        return data;
    const int frameBytes = format.bytesPerFrame();
    const int channels = format.channelCount();
    if (frameBytes <= 0 || channels <= 0 || format.sampleRate() <= 0)
        return {};
    const qsizetype frames = data.size() / frameBytes;
    // Input frames per output sample: 48000 Hz to 16000 Hz gives 3, 8000 Hz gives 0.5.
    const double step = double(format.sampleRate()) / SpeechDecoder::kSampleRate;
    QByteArray out;
    out.reserve(qsizetype(frames / step + 1) * 2);
    // Each output sample is the mean of the input frames it stands for (all channels): enough of a
    // low-pass filter for speech.
    for (; position < frames; position += step) {
        const auto first = qsizetype(position);
        // At least one frame is taken, so with a step below 1 a frame is repeated instead of
        // dividing by zero; the mean also ends with the block. At 44100 Hz the step is 2.75625, so
        // the first sample averages frames 0 and 1, the second frames 2 to 4.
        const qsizetype last = std::min(frames, std::max(first + 1, qsizetype(position + step)));
        float sum = 0;
        for (qsizetype f = first; f < last; ++f) {
            const char* frame = data.constData() + f * frameBytes;
            for (int c = 0; c < channels; ++c)
                sum += sampleAt(frame, c, format.sampleFormat());
        }
        // Float input may go beyond 1, which would not fit in 16 bits after scaling.
        const float mixed = std::clamp(sum / float((last - first) * channels), -1.0f, 1.0f);
        const auto sample = qToLittleEndian(static_cast<qint16>(std::lround(mixed * 32767.0f)));
        out.append(reinterpret_cast<const char*>(&sample), 2);
    }
    // What remains is the offset into the next block: with 100 frames and a step of 3 the loop
    // ends at 102, so the next block starts at frame 2.
    position -= frames;
    return out;
}

} // namespace vellumora
