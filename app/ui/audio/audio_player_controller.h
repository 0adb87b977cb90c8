#pragma once

#include "models/books/audio_resource.h"
#include "platform/audio/audio_player.h"
#include "utils/locale/language_tags.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace vellumora {

class ViewPrompts;

// The player of one audiobook on a book's page: it loads the first address it can stream (or
// says there is none), then plays, seeks, changes speed and moves between chapters. It owns its
// audio player for as long as it lives; nothing of the playback is kept.
class AudioPlayerController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the audiobook section")
    Q_PROPERTY(bool initialized READ initialized NOTIFY changed)
    // "" while there is none, "browserOnly" when nothing can be streamed, "failed" otherwise.
    Q_PROPERTY(QString errorKind READ errorKind NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(QString sourceLabel READ sourceLabel CONSTANT)
    Q_PROPERTY(double sliderMax READ sliderMax NOTIFY progressChanged)
    Q_PROPERTY(double sliderValue READ sliderValue NOTIFY progressChanged)
    Q_PROPERTY(QString positionText READ positionText NOTIFY progressChanged)
    Q_PROPERTY(QString durationText READ durationText NOTIFY progressChanged)
    Q_PROPERTY(bool playing READ playing NOTIFY playbackChanged)
    // The play button's icon: an hourglass while loading or buffering, else pause or play.
    Q_PROPERTY(QString playIcon READ playIcon NOTIFY playbackChanged)
    Q_PROPERTY(double speed READ speed NOTIFY changed)
    Q_PROPERTY(QString speedText READ speedText NOTIFY changed)
    // The speed menu: {value, label, current}.
    Q_PROPERTY(QVariantList speeds READ speeds NOTIFY changed)
    Q_PROPERTY(bool showChapters READ showChapters CONSTANT)
    Q_PROPERTY(int currentChapterIndex READ currentChapterIndex NOTIFY changed)
    Q_PROPERTY(QString chapterTitle READ chapterTitle NOTIFY changed)
    Q_PROPERTY(QString chapterLabel READ chapterLabel NOTIFY changed)
    Q_PROPERTY(vellumora::ViewPrompts* prompts READ prompts CONSTANT)

public:
    using Translate = std::function<QString(const QString&)>;

    static constexpr const char* kBrowserOnly = "browser_only";

    // Starts loading the first address at once (playback does not start by itself).
    AudioPlayerController(AudioResourcePtr resource, std::unique_ptr<AudioPlayer> player,
                          std::function<void()> openInBrowser, Translate translate,
                          QObject* parent = nullptr);
    ~AudioPlayerController() override;

    // The address the player starts with: the stream when it is an MP3, else the first chapter,
    // else a stream in another audio format; none when there is nothing to stream (an archive
    // item page among them).
    static std::optional<QString> initialUrl(const AudioResource& resource);
    // Minutes:seconds under an hour, else hours:minutes:seconds, two digits each at least.
    static QString formatDuration(qint64 ms);
    // The speed with at least one decimal and "x" ("1.0x", "1.25x"; "1,25x" in French).
    static QString speedLabel(double speed, const AppLocale& locale);
    static const QList<double>& speedChoices();

    const AudioResource& resource() const { return *resource_; }
    const AudioResourcePtr& resourcePtr() const { return resource_; }
    AudioPlayer& player() const { return *player_; }
    ViewPrompts* prompts() const { return prompts_; }

    bool initialized() const { return initialized_; }
    QString errorKind() const;
    QString errorText() const;
    QString sourceLabel() const { return audioSourceLabel(resource_->source); }
    double sliderMax() const;
    double sliderValue() const;
    QString positionText() const;
    QString durationText() const;
    bool playing() const { return player_->playing(); }
    QString playIcon() const;
    double speed() const { return speed_; }
    QString speedText() const { return speedLabel(speed_, locale_); }
    // The interface language the speeds are written in.
    void setLocale(AppLocale locale);
    QVariantList speeds() const;
    bool showChapters() const { return resource_->chapterCount() > 1; }
    int currentChapterIndex() const { return currentChapterIndex_; }
    QString chapterTitle() const;
    QString chapterLabel() const;
    // The chapter list: {index, number, title, duration ("" when unknown), current}.
    Q_INVOKABLE QVariantList chapterRows() const;

    Q_INVOKABLE void togglePlay();
    Q_INVOKABLE void rewind();
    Q_INVOKABLE void forward();
    Q_INVOKABLE void seek(double positionMs);
    Q_INVOKABLE void chooseSpeed(double speed);
    Q_INVOKABLE void playChapter(int index);
    Q_INVOKABLE void showChapterPicker();
    Q_INVOKABLE void openInBrowser();

    // The flows behind the intents, for callers that wait.
    QCoro::Task<void> initializePlayer();
    QCoro::Task<void> setSpeed(double speed);
    QCoro::Task<void> playChapterAt(int index);
    QCoro::Task<void> pickChapter();
    // Whether the first load has ended, either way.
    bool settled() const { return initialized_ || error_.has_value(); }

signals:
    void changed();
    void progressChanged();
    void playbackChanged();

private:
    AudioResourcePtr resource_;
    std::unique_ptr<AudioPlayer> player_;
    std::function<void()> openInBrowser_;
    Translate translate_;
    AppLocale locale_{QStringLiteral("en"), {}};
    ViewPrompts* prompts_;
    bool initialized_ = false;
    std::optional<QString> error_;
    int currentChapterIndex_ = 0;
    double speed_ = 1.0;
};

} // namespace vellumora
