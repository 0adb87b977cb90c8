#pragma once

#include "platform/audio/audio_player.h"

#include <QCoro/QCoroTimer>
#include <QPointer>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>

namespace vellumora::testing {

// An audio player that plays nothing: it notes each command in a log the test keeps (the player
// itself belongs to its controller), answers loads as the test says and reports the position,
// duration and state the test sets. Loads and rate changes may take a while to complete.
class FakeAudioPlayer : public AudioPlayer
{
public:
    struct Script
    {
        QStringList calls; // "load <url>", "play", "pause", "stop", "seek <ms>", "rate <x>"
        std::function<LoadOutcome(const QUrl&)> answer;
        int loadDelayMs = 0;
        int rateDelayMs = 0;
        qint64 durationOnLoad = 0;
        FakeAudioPlayer* last = nullptr; // the player made last, while it lives
    };

    explicit FakeAudioPlayer(std::shared_ptr<Script> script) : script_(std::move(script))
    {
        script_->last = this;
    }
    ~FakeAudioPlayer() override
    {
        if (script_->last == this)
            script_->last = nullptr;
    }

    // Players that share one script.
    static AudioPlayerFactory factory(std::shared_ptr<Script> script)
    {
        return [script] { return std::make_unique<FakeAudioPlayer>(script); };
    }

    QCoro::Task<LoadOutcome> load(QUrl source) override
    {
        script_->calls << QStringLiteral("load ") + source.toString();
        processing_ = Processing::loading;
        emit stateChanged();
        if (script_->loadDelayMs > 0) {
            QPointer<FakeAudioPlayer> self(this);
            co_await QCoro::sleepFor(std::chrono::milliseconds(script_->loadDelayMs));
            if (!self)
                co_return LoadOutcome{LoadOutcome::Failure::failed, QStringLiteral("released")};
        }
        const LoadOutcome outcome = script_->answer ? script_->answer(source) : LoadOutcome{};
        processing_ = outcome.ok() ? Processing::ready : Processing::idle;
        if (outcome.ok())
            setDuration(script_->durationOnLoad);
        emit stateChanged();
        co_return outcome;
    }
    void play() override
    {
        script_->calls << QStringLiteral("play");
        playing_ = true;
        emit stateChanged();
    }
    void pause() override
    {
        script_->calls << QStringLiteral("pause");
        playing_ = false;
        emit stateChanged();
    }
    void stop() override
    {
        script_->calls << QStringLiteral("stop");
        playing_ = false;
        emit stateChanged();
    }
    void seek(qint64 positionMs) override
    {
        script_->calls << QStringLiteral("seek %1").arg(positionMs);
        setPosition(positionMs);
    }
    QCoro::Task<void> setRate(double rate) override
    {
        script_->calls << QStringLiteral("rate %1").arg(rate);
        if (script_->rateDelayMs > 0)
            co_await QCoro::sleepFor(std::chrono::milliseconds(script_->rateDelayMs));
    }

    qint64 position() const override { return position_; }
    qint64 duration() const override { return duration_; }
    bool playing() const override { return playing_; }
    Processing processing() const override { return processing_; }

    void setPosition(qint64 ms)
    {
        position_ = ms;
        emit positionChanged(ms);
    }
    void setDuration(qint64 ms)
    {
        duration_ = ms;
        emit durationChanged(ms);
    }
    void setProcessing(Processing processing)
    {
        processing_ = processing;
        emit stateChanged();
    }

private:
    std::shared_ptr<Script> script_;
    qint64 position_ = 0;
    qint64 duration_ = 0;
    bool playing_ = false;
    Processing processing_ = Processing::idle;
};

} // namespace vellumora::testing
