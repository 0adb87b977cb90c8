#pragma once

#include "platform/audio/microphone.h"

#include <QFile>
#include <QTimer>

#include <stdexcept>

namespace vellumora::testing {

// A microphone that plays a recording (16 kHz mono 16-bit samples) in 100 ms blocks, all on the
// next turn of the event loop, then a second of silence; or one that is not there.
class RecordedMicrophone : public Microphone
{
public:
    explicit RecordedMicrophone(QString file, bool present = true)
        : file_(std::move(file)), present_(present)
    {
    }

    static MicrophoneFactory factory(QString file)
    {
        return [file] { return std::make_unique<RecordedMicrophone>(file); };
    }

    bool isAvailable() const override { return present_; }
    void start() override
    {
        QFile in(file_);
        if (!present_ || !in.open(QIODevice::ReadOnly))
            throw std::runtime_error("No microphone");
        QByteArray sound = in.readAll() + QByteArray(32000, '\0');
        QTimer::singleShot(0, this, [this, sound] {
            for (qsizetype at = 0; at < sound.size() && running_; at += kBlock)
                emit samples(sound.mid(at, kBlock));
        });
        running_ = true;
    }
    void stop() override { running_ = false; }

    static constexpr qsizetype kBlock = 3200;

private:
    QString file_;
    bool present_;
    bool running_ = false;
};

} // namespace vellumora::testing
