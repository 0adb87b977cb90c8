#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

namespace vellumora {

// The platform's audio player behind a seam: one source at a time, loaded before it plays. It
// reports its position, duration and state through signals; tests put a scripted player in its
// place.
class AudioPlayer : public QObject
{
    Q_OBJECT

public:
    // Where the player is with its source.
    enum class Processing { idle, loading, buffering, ready, completed };

    struct LoadOutcome
    {
        enum class Failure { none, noOutput, failed };
        Failure failure = Failure::none;
        // What went wrong, for the log.
        QString error;

        bool ok() const { return failure == Failure::none; }
    };

    using QObject::QObject;
    ~AudioPlayer() override = default;

    // Makes the address the source and waits until it is known to play or not. Playback does not
    // start by itself.
    virtual QCoro::Task<LoadOutcome> load(QUrl source) = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void stop() = 0;
    virtual void seek(qint64 positionMs) = 0;
    // Completes once the player plays at that rate.
    virtual QCoro::Task<void> setRate(double rate) = 0;

    virtual qint64 position() const = 0;
    // 0 while unknown.
    virtual qint64 duration() const = 0;
    virtual bool playing() const = 0;
    virtual Processing processing() const = 0;

signals:
    void positionChanged(qint64 positionMs);
    void durationChanged(qint64 durationMs);
    // Whether it plays, or its processing, changed.
    void stateChanged();
};

using AudioPlayerFactory = std::function<std::unique_ptr<AudioPlayer>()>;

} // namespace vellumora
