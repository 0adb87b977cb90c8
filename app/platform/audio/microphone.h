#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace vellumora {

// Sound from a microphone for the speech recogniser: 16 kHz mono signed 16-bit little-endian
// samples, reported on the event loop as they arrive.
class Microphone : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    virtual bool isAvailable() const = 0;
    // Raises when the microphone cannot start.
    virtual void start() = 0;
    virtual void stop() = 0;

signals:
    void samples(const QByteArray& pcm);
    // The microphone stopped by itself (unplugged, refused).
    void failed(const QString& message);
};

using MicrophoneFactory = std::function<std::unique_ptr<Microphone>()>;

} // namespace vellumora
