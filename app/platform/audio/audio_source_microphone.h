#pragma once

#include "platform/audio/microphone.h"

#include <QAudioFormat>

#include <memory>

class QAudioSource;
class QIODevice;

namespace vellumora {

// The system's default audio input through Qt Multimedia. A device that cannot deliver 16 kHz
// mono 16-bit samples is read in its own format and converted (mixed down, resampled).
class AudioSourceMicrophone : public Microphone
{
    Q_OBJECT

public:
    explicit AudioSourceMicrophone(QObject* parent = nullptr);
    ~AudioSourceMicrophone() override;

    static MicrophoneFactory factory();

    bool isAvailable() const override;
    void start() override;
    void stop() override;

    // `data` in `format` as 16 kHz mono 16-bit samples; `position` carries the resampling
    // position from one block to the next (start at 0).
    static QByteArray convert(const QByteArray& data, const QAudioFormat& format, double& position);

private:
    void read();

    std::unique_ptr<QAudioSource> source_;
    QIODevice* input_ = nullptr;
    QAudioFormat format_;
    double position_ = 0;
};

} // namespace vellumora
