#pragma once

#include <nlohmann/json.hpp>

#include <QDateTime>
#include <QList>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

namespace vellumora {

// The public services an audiobook is found in, in this order.
enum class AudioSource { librivox, litteratureaudio, archive };

// The service's name as written in JSON ("librivox").
QString audioSourceName(AudioSource source);
// "AudioSource." followed by the name.
QString audioSourceText(AudioSource source);
// The label shown for a source: by position, 0, 1 or anything above.
QString audioSourceLabel(AudioSource source);

// Where each service is reached. The environment may point them elsewhere (tests use loopback
// servers): VELLUMORA_LIBRIVOX_URL, VELLUMORA_LITTERATUREAUDIO_URL, VELLUMORA_ARCHIVE_URL, read at
// each call. Trailing slashes are dropped.
struct AudioServiceHosts
{
    static QString baseUrl(AudioSource source);
    // The service's home page, opened when a resource has no address of its own.
    static QString homePage(AudioSource source);
    // The archive's address without its scheme ("archive.org"), as it appears in its item pages.
    static QString archiveHost();
    // The archive's item page of an identifier.
    static QString archiveItemPage(const QString& identifier);
};

// One chapter of an audiobook.
struct AudioChapter
{
    QString id;
    QString title;
    // Empty when the chapter cannot be played on its own.
    QString url;
    std::optional<int> durationSeconds;
    int index = 0;

    // "--:--" without a duration, else whole minutes (two digits at least, not capped at 59) ":"
    // seconds.
    QString formattedDuration() const;
    nlohmann::ordered_json toJson() const;
};

// One audiobook found for one book. Built once and shared, never changed.
struct AudioResource
{
    std::int64_t bookId = 0;
    AudioSource source = AudioSource::librivox;
    QString sourceId;
    QString title;
    std::optional<QString> language;
    std::optional<int> durationSeconds;
    std::optional<QString> streamUrl;
    std::optional<QString> rssUrl;
    std::optional<QString> narrator;
    std::optional<QList<AudioChapter>> chapters;
    QDateTime createdAt;
    QDateTime updatedAt;

    bool hasChapters() const { return chapters && !chapters->isEmpty(); }
    int chapterCount() const { return chapters ? int(chapters->size()) : 0; }
    nlohmann::ordered_json toJson() const;
};

using AudioResourcePtr = std::shared_ptr<const AudioResource>;

} // namespace vellumora
