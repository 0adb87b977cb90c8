#include "platform/audio/qt_audio_player.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QCoreApplication>
#include <QMediaDevices>
#include <QTimer>

#include <coroutine>
#include <optional>
#include <utility>

namespace vellumora {

// One load waiting for its first outcome. Shared with the awaiting frame, so that a player
// released before the outcome still resumes it (with a failure).
struct QtAudioPlayer::PendingLoad
{
    std::optional<LoadOutcome> outcome;
    std::coroutine_handle<> waiter;

    void finish(LoadOutcome result)
    {
        if (outcome)
            return;
        outcome = std::move(result);
        if (const std::coroutine_handle<> handle = std::exchange(waiter, {})) {
            // Resumed from the event loop, never from inside the player's signal.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [handle] { handle.resume(); }, Qt::QueuedConnection);
        }
    }

    struct Awaiter
    {
        PendingLoad* load;
        bool await_ready() const { return load->outcome.has_value(); }
        void await_suspend(std::coroutine_handle<> handle) const { load->waiter = handle; }
        LoadOutcome await_resume() const { return *load->outcome; }
    };
};

QtAudioPlayer::QtAudioPlayer(QObject* parent) : AudioPlayer(parent)
{
    connect(&player_, &QMediaPlayer::positionChanged, this, &AudioPlayer::positionChanged);
    connect(&player_, &QMediaPlayer::durationChanged, this, &AudioPlayer::durationChanged);
    connect(&player_, &QMediaPlayer::playbackStateChanged, this, &AudioPlayer::stateChanged);
    connect(&player_, &QMediaPlayer::mediaStatusChanged, this,
            [this](QMediaPlayer::MediaStatus status) {
                if (status == QMediaPlayer::LoadedMedia) {
                    if (player_.hasAudio())
                        settle({});
                    else
                        settle({LoadOutcome::Failure::failed, QStringLiteral("No audio")});
                } else if (status == QMediaPlayer::InvalidMedia) {
                    failed_ = true;
                    settle({LoadOutcome::Failure::failed, player_.errorString()});
                }
                emit stateChanged();
            });
    // A source that failed may still report LoadedMedia and, once told to play, PlayingState
    // (a 404 does): from the error on it counts as neither loaded nor playing.
    connect(&player_, &QMediaPlayer::errorOccurred, this,
            [this](QMediaPlayer::Error, const QString& text) {
                failed_ = true;
                settle({LoadOutcome::Failure::failed, text});
                emit stateChanged();
            });
}

QtAudioPlayer::~QtAudioPlayer()
{
    settle({LoadOutcome::Failure::failed, QStringLiteral("The player was released")});
    player_.stop();
}

void QtAudioPlayer::settle(LoadOutcome outcome)
{
    if (const std::shared_ptr<PendingLoad> load = std::exchange(pending_, nullptr))
        load->finish(std::move(outcome));
}

QCoro::Task<AudioPlayer::LoadOutcome> QtAudioPlayer::load(QUrl source)
{
    settle({LoadOutcome::Failure::failed, QStringLiteral("Replaced by another source")});
    if (!output_) {
        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        if (device.isNull())
            co_return LoadOutcome{LoadOutcome::Failure::noOutput,
                                  QStringLiteral("No audio output device")};
        output_ = new QAudioOutput(device, this);
        player_.setAudioOutput(output_);
    }
    failed_ = false;
    rateOwed_ = true;
    auto load = std::make_shared<PendingLoad>();
    pending_ = load;
    QTimer::singleShot(kLoadTimeout, this, [this, weak = std::weak_ptr<PendingLoad>(load)] {
        if (const auto current = weak.lock(); current && current == pending_)
            settle({LoadOutcome::Failure::failed, QStringLiteral("The source did not load")});
    });
    player_.setSource(source);
    co_return co_await PendingLoad::Awaiter{load.get()};
}

void QtAudioPlayer::play()
{
    if (failed_)
        return;
    if (std::exchange(rateOwed_, false))
        applyRateToSource();
    player_.play();
}

void QtAudioPlayer::pause()
{
    player_.pause();
}

void QtAudioPlayer::stop()
{
    player_.stop();
}

void QtAudioPlayer::seek(qint64 positionMs)
{
    player_.setPosition(positionMs);
}

QCoro::Task<void> QtAudioPlayer::setRate(double rate)
{
    rate_ = rate;
    player_.setPlaybackRate(rate);
    co_return;
}

void QtAudioPlayer::applyRateToSource()
{
    // The ffmpeg backend plays every new source at normal speed while it still reports the rate
    // set before, and ignores a rate equal to the one it reports: the rate is set anew before a
    // new source first plays (set while the source loads, it is lost as well).
    if (rate_ == 1.0)
        return;
    player_.setPlaybackRate(1.0);
    player_.setPlaybackRate(rate_);
}

qint64 QtAudioPlayer::position() const
{
    return player_.position();
}

qint64 QtAudioPlayer::duration() const
{
    return player_.duration();
}

bool QtAudioPlayer::playing() const
{
    return !failed_ && player_.playbackState() == QMediaPlayer::PlayingState;
}

AudioPlayer::Processing QtAudioPlayer::processing() const
{
    if (failed_)
        return Processing::idle;
    switch (player_.mediaStatus()) {
    case QMediaPlayer::LoadingMedia:
        return Processing::loading;
    case QMediaPlayer::StalledMedia:
    case QMediaPlayer::BufferingMedia:
        return Processing::buffering;
    case QMediaPlayer::LoadedMedia:
    case QMediaPlayer::BufferedMedia:
        return Processing::ready;
    case QMediaPlayer::EndOfMedia:
        return Processing::completed;
    case QMediaPlayer::NoMedia:
    case QMediaPlayer::InvalidMedia:
        break;
    }
    return Processing::idle;
}

} // namespace vellumora
