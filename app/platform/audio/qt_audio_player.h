#pragma once

#include "platform/audio/audio_player.h"

#include <QMediaPlayer>

#include <chrono>
#include <memory>

class QAudioOutput;

namespace vellumora {

// The audio player over Qt Multimedia. An output is attached only when the system has a default
// audio output (one attached without a device brings the process down on play); without one a
// load fails with noOutput.
class QtAudioPlayer : public AudioPlayer
{
    Q_OBJECT

public:
    // A load that settles neither way within this time fails.
    static constexpr std::chrono::milliseconds kLoadTimeout{30'000};

    explicit QtAudioPlayer(QObject* parent = nullptr);
    ~QtAudioPlayer() override;

    QCoro::Task<LoadOutcome> load(QUrl source) override;
    void play() override;
    void pause() override;
    void stop() override;
    void seek(qint64 positionMs) override;
    QCoro::Task<void> setRate(double rate) override;

    qint64 position() const override;
    qint64 duration() const override;
    bool playing() const override;
    Processing processing() const override;

    // Whether an output is attached (tests check that none is made without a device).
    bool hasOutput() const { return output_ != nullptr; }

private:
    struct PendingLoad;
    void settle(LoadOutcome outcome);
    void applyRateToSource();

    QMediaPlayer player_;
    QAudioOutput* output_ = nullptr;
    std::shared_ptr<PendingLoad> pending_;
    // The current source reported an error.
    bool failed_ = false;
    double rate_ = 1.0;
    // The rate still has to be set for the current source.
    bool rateOwed_ = false;
};

} // namespace vellumora
