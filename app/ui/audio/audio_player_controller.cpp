/*
 * Drives the playback of one audiobook and turns the audio player's state into values for the
 * view. Construction wires the player's signals and starts the first load, which ends either in
 * initialized_ or in an error. After that the view's intents go straight to the player or start a
 * coroutine, and the player's own signals tell the view to read position, duration and icon again.
 * Speed and chapter are kept here and change only after the player has taken them. Each coroutine
 * checks after a wait that the controller still exists before it touches a member.
 */
#include "ui/audio/audio_player_controller.h"

#include "platform/url_launcher.h"
#include "ui/catalogue/view_prompts.h"
#include "utils/async/detached.h"
#include "utils/locale/number_format.h"

#include <QDebug>
#include <QVariantMap>

#include <algorithm>
#include <cmath>

namespace vellumora {

namespace {

// Without noquote, QDebug would wrap the text in quotes and escape the ones inside it, such as
// those around the scheme and host below.
void logAudioPlayer(const QString& line)
{
    qDebug().noquote() << QStringLiteral("[AudioPlayerWidget] ") + line;
}

// Scheme and host only: the rest of an address may carry tokens.
void logRefusedAudioAddress(const QString& address)
{
    const QUrl url(address);
    logAudioPlayer(QStringLiteral("Not streaming an address with scheme \"%1\", host \"%2\"")
                       .arg(url.scheme(), url.host()));
}

// Uses the launcher's own test, so an address that could not be opened in the browser is not
// streamed either.
bool streamableAudioAddress(const QString& address)
{
    return UrlLauncher::isLaunchable(address);
}

} // namespace

AudioPlayerController::AudioPlayerController(AudioResourcePtr resource,
                                             std::unique_ptr<AudioPlayer> player,
                                             std::function<void()> openInBrowser,
                                             Translate translate, QObject* parent)
    : QObject(parent), resource_(std::move(resource)), player_(std::move(player)),
      openInBrowser_(std::move(openInBrowser)), translate_(std::move(translate)),
      prompts_(new ViewPrompts(this))
{
    // The signals are connected before the load starts, so that changes during loading already
    // reach the view.
    connect(player_.get(), &AudioPlayer::positionChanged, this,
            &AudioPlayerController::progressChanged);
    connect(player_.get(), &AudioPlayer::durationChanged, this,
            &AudioPlayerController::progressChanged);
    connect(player_.get(), &AudioPlayer::stateChanged, this,
            &AudioPlayerController::playbackChanged);
    // A QCoro task runs at once up to its first real wait. A refused address has therefore set
    // error_ before the constructor returns, and the view finds it on its first read.
    runDetached(initializePlayer());
}

AudioPlayerController::~AudioPlayerController()
{
    // Ends the playback with the element.
    player_->disconnect(this);
    // Stopped only after the disconnect: the state change this causes would otherwise be passed on
    // as playbackChanged by an object that is being destroyed.
    player_->stop();
}

// The order decides. A stream ending in ".mp3" beats the chapters, but one ending in ".m4a" is
// used only when the first chapter has no address. Endings are compared by case and at the very
// end of the text, so with no chapters "book.mp3?x=1" gives none.
std::optional<QString> AudioPlayerController::initialUrl(const AudioResource& resource)
{
    const QString stream = resource.streamUrl.value_or(QString());
    if (stream.endsWith(QLatin1String(".mp3"))) {
        logAudioPlayer(QStringLiteral("Starting with the stream address (MP3)"));
        return stream;
    }
    if (resource.chapters && !resource.chapters->isEmpty() &&
        !resource.chapters->first().url.isEmpty()) {
        logAudioPlayer(QStringLiteral("Starting with the first chapter"));
        return resource.chapters->first().url;
    }
    if (!stream.isEmpty()) {
        // Tested before the endings, so that an item page whose address happens to end like an
        // audio file is still refused.
        if (stream.contains(AudioServiceHosts::archiveHost() + QStringLiteral("/details/"))) {
            logAudioPlayer(
                QStringLiteral("The stream address is an archive item page; nothing to stream"));
            return std::nullopt;
        }
        for (const char* ending : {".mp3", ".m4a", ".ogg"}) {
            if (stream.endsWith(QLatin1String(ending))) {
                logAudioPlayer(QStringLiteral("Starting with the stream address (%1)")
                                   .arg(QLatin1String(ending)));
                return stream;
            }
        }
        logAudioPlayer(QStringLiteral("The stream address is no audio file; nothing to stream"));
        return std::nullopt;
    }
    logAudioPlayer(QStringLiteral("No address to stream"));
    return std::nullopt;
}

// Ends the first load in one of two ways, which settled() reports: initialized_ is set, or error_
// holds a text. It never starts playback.
QCoro::Task<void> AudioPlayerController::initializePlayer()
{
    // Taken before the wait below: the controller can be destroyed while the load runs, and "this"
    // could then not be asked.
    QPointer self(this);
    const std::optional<QString> address = initialUrl(*resource_);
    if (!address || address->isEmpty() || !streamableAudioAddress(*address)) {
        if (address && !address->isEmpty())
            logRefusedAudioAddress(*address);
        // A fixed marker, not a translated text: errorKind() compares with it to tell "nothing to
        // stream" from a failed load.
        error_ = QString::fromLatin1(kBrowserOnly);
        emit changed();
        co_return;
    }
    // A load can fail through its outcome or by throwing. Both ways end in error_, so the view
    // isn't left waiting.
    try {
        const AudioPlayer::LoadOutcome outcome = co_await player_->load(QUrl(*address));
        if (!self)
            co_return;
        // A missing audio output gets its own text, since another address would not help there.
        if (outcome.failure == AudioPlayer::LoadOutcome::Failure::noOutput) {
            logAudioPlayer(QStringLiteral("Init error: ") + outcome.error);
            error_ = translate_(QStringLiteral("audio_no_output"));
        } else if (!outcome.ok()) {
            logAudioPlayer(QStringLiteral("Init error: ") + outcome.error);
            error_ = translate_(QStringLiteral("audio_load_failed"));
        } else {
            initialized_ = true;
        }
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        logAudioPlayer(QStringLiteral("Init error: ") + QString::fromUtf8(e.what()));
        error_ = translate_(QStringLiteral("audio_load_failed"));
    }
    // Sent after success and failure alike: the first covers the error and the initialized flag,
    // the other two make the view read the slider, times and icon again.
    emit changed();
    emit progressChanged();
    emit playbackChanged();
}

// Fractions of a second are cut off and negative input counts as 0. For example, 3725900 ms gives
// 3725 s, that is 1 h, 2 min and 5 s, written "01:02:05"; 65000 ms gives "01:05".
QString AudioPlayerController::formatDuration(qint64 ms)
{
    const qint64 total = std::max<qint64>(0, ms) / 1000;
    const qint64 hours = total / 3600;
    const qint64 minutes = (total % 3600) / 60;
    const qint64 seconds = total % 60;
    const auto two = [](qint64 v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    if (hours > 0)
        return two(hours) + QLatin1Char(':') + two(minutes) + QLatin1Char(':') + two(seconds);
    return two(minutes) + QLatin1Char(':') + two(seconds);
}

QString AudioPlayerController::speedLabel(double speed, const AppLocale& locale)
{
    return NumberFormat::rate(speed, locale);
}

// The speed labels depend on the locale, so changed is sent to have them written again.
void AudioPlayerController::setLocale(AppLocale locale)
{
    locale_ = std::move(locale);
    emit changed();
}

const QList<double>& AudioPlayerController::speedChoices()
{
    static const QList<double> choices{0.75, 1.0, 1.25, 1.5, 1.75, 2.0};
    return choices;
}

// Anything in error_ other than the marker counts as a failure, so new error texts need no change
// here.
QString AudioPlayerController::errorKind() const
{
    if (!error_)
        return {};
    return *error_ == QLatin1String(kBrowserOnly) ? QStringLiteral("browserOnly")
                                                  : QStringLiteral("failed");
}

QString AudioPlayerController::errorText() const
{
    return error_.value_or(QString());
}

// Never below 1, so the slider has a usable range while the duration is still unknown.
double AudioPlayerController::sliderMax() const
{
    const qint64 duration = player_->duration();
    return duration >= 1 ? double(duration) : 1.0;
}

// Pairs with sliderMax(): with a duration of 0 and a position of 500 the slider shows 0 of 1. The
// early return also keeps the clamp's upper bound from falling below its lower one.
double AudioPlayerController::sliderValue() const
{
    const qint64 duration = player_->duration();
    if (duration < 1)
        return 0.0;
    return double(std::clamp<qint64>(player_->position(), 0, duration));
}

QString AudioPlayerController::positionText() const
{
    return formatDuration(player_->position());
}

QString AudioPlayerController::durationText() const
{
    return formatDuration(player_->duration());
}

// Loading and buffering are tested first, so the hourglass also shows while the player counts as
// playing.
QString AudioPlayerController::playIcon() const
{
    const AudioPlayer::Processing processing = player_->processing();
    if (processing == AudioPlayer::Processing::loading ||
        processing == AudioPlayer::Processing::buffering)
        return QStringLiteral("hourglass_empty");
    return player_->playing() ? QStringLiteral("pause") : QStringLiteral("play_arrow");
}

QVariantList AudioPlayerController::speeds() const
{
    QVariantList out;
    for (const double choice : speedChoices()) {
        // Comparing doubles for equality works here because the choices are multiples of 0.25,
        // which a double holds exactly. A choice such as 1.1 would match only if speed_ came from
        // the very same value.
        out.append(QVariantMap{{QStringLiteral("value"), choice},
                               {QStringLiteral("label"), speedLabel(choice, locale_)},
                               {QStringLiteral("current"), choice == speed_}});
    }
    return out;
}

QString AudioPlayerController::chapterTitle() const
{
    if (!resource_->chapters || currentChapterIndex_ >= resource_->chapters->size())
        return {};
    return resource_->chapters->at(currentChapterIndex_).title;
}

QString AudioPlayerController::chapterLabel() const
{
    return QStringLiteral("Chapter %1 of %2")
        .arg(currentChapterIndex_ + 1)
        .arg(resource_->chapterCount());
}

// A row's index comes from the chapter itself, while playChapterAt() and currentChapterIndex_ use
// positions in the list. The two must agree, or the wrong row is marked and the wrong chapter
// played.
QVariantList AudioPlayerController::chapterRows() const
{
    QVariantList rows;
    if (!resource_->chapters)
        return rows;
    for (const AudioChapter& chapter : *resource_->chapters) {
        const QString duration = chapter.formattedDuration();
        rows.append(QVariantMap{
            {QStringLiteral("index"), chapter.index},
            {QStringLiteral("number"), chapter.index + 1},
            {QStringLiteral("title"), chapter.title},
            {QStringLiteral("duration"), duration == QLatin1String("--:--") ? QString() : duration},
            {QStringLiteral("current"), chapter.index == currentChapterIndex_}});
    }
    return rows;
}

void AudioPlayerController::togglePlay()
{
    if (player_->playing())
        player_->pause();
    else
        player_->play();
}

// Goes back ten seconds but not past the start: from 4000 ms the target would be -6000, so it
// becomes 0.
void AudioPlayerController::rewind()
{
    player_->seek(std::max<qint64>(0, player_->position() - 10'000));
}

// Goes on thirty seconds but not past the end: at 100000 ms of 110000 the target is 110000, not
// 130000.
void AudioPlayerController::forward()
{
    // An unknown duration counts as 0: the seek then goes to the start.
    player_->seek(std::min<qint64>(player_->position() + 30'000, player_->duration()));
}

void AudioPlayerController::seek(double positionMs)
{
    player_->seek(qint64(positionMs));
}

void AudioPlayerController::chooseSpeed(double speed)
{
    runDetached(setSpeed(speed));
}

// speed_ follows only once the player has taken the rate, so the menu doesn't mark a speed that
// isn't in use yet.
QCoro::Task<void> AudioPlayerController::setSpeed(double speed)
{
    QPointer self(this);
    co_await player_->setRate(speed);
    if (!self)
        co_return;
    speed_ = speed;
    emit changed();
}

void AudioPlayerController::playChapter(int index)
{
    runDetached(playChapterAt(index));
}

// Every check on the index and address comes before the stop, so a chapter that can't be played
// leaves the current playback running.
QCoro::Task<void> AudioPlayerController::playChapterAt(int index)
{
    QPointer self(this);
    if (!resource_->chapters || index < 0 || index >= resource_->chapters->size())
        co_return;
    const QString address = resource_->chapters->at(index).url;
    if (address.isEmpty())
        co_return;
    if (!streamableAudioAddress(address)) {
        logRefusedAudioAddress(address);
        co_return;
    }
    player_->stop();
    const AudioPlayer::LoadOutcome outcome = co_await player_->load(QUrl(address));
    if (!self)
        co_return;
    if (!outcome.ok()) {
        logAudioPlayer(QStringLiteral("Error playing chapter: ") + outcome.error);
        co_return;
    }
    player_->play();
    // Set after the load has succeeded, so the title and label don't name a chapter that failed to
    // load.
    currentChapterIndex_ = index;
    emit changed();
}

void AudioPlayerController::showChapterPicker()
{
    runDetached(pickChapter());
}

// Waits for the view's answer. A dismissed dialog gives none and changes nothing; otherwise the
// answer is the chosen row's index, which playChapterAt() checks again.
QCoro::Task<void> AudioPlayerController::pickChapter()
{
    QPointer self(this);
    const QVariantMap args{{QStringLiteral("rows"), chapterRows()},
                           {QStringLiteral("current"), currentChapterIndex_}};
    const auto chosen = co_await prompts_->ask(QStringLiteral("chapters"), args);
    if (!self || !chosen || !chosen->isValid())
        co_return;
    co_await playChapterAt(chosen->toInt());
}

void AudioPlayerController::openInBrowser()
{
    // The callback may be empty, and calling an empty std::function throws.
    if (openInBrowser_)
        openInBrowser_();
}

} // namespace vellumora
