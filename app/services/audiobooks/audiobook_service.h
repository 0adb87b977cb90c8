#pragma once

#include "models/books/audio_resource.h"
#include "services/http/http_client.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace vellumora {

// Finds a public-domain audiobook for a book in three public services: the audiobook catalogue
// (a JSON feed, and an RSS feed of chapters per audiobook), the French audio-literature site (its
// WordPress posts search) and the internet archive (its advanced search). Nothing is kept on
// disk; a single-language search that every service answered without a match is remembered for
// 7 days in memory.
//
// Every failure inside is logged and counts as nothing found; a search reports whether every
// service it asked answered (`complete`), since a search cut short by a failure is no evidence
// that nothing exists.
class AudiobookService
{
public:
    using Clock = std::function<QDateTime()>;
    // Whether requests may leave now; asked before each one (the audio switch, followed live).
    using Gate = std::function<bool()>;

    static constexpr std::chrono::milliseconds kConnectTimeout{10'000};
    static constexpr std::chrono::milliseconds kReceiveTimeout{15'000};
    // One answer whole, however it trickles in.
    static constexpr std::chrono::milliseconds kTotalTimeout{60'000};
    static constexpr qint64 kMaxJsonBytes = 2 * 1024 * 1024;
    static constexpr qint64 kMaxFeedBytes = 5 * 1024 * 1024;
    static constexpr int kMaxRedirects = 5;
    // Requests a search over several languages keeps open at once.
    static constexpr int kMaxInFlight = 4;
    static constexpr qint64 kNotFoundMemorySecs = 7LL * 24 * 3600;

    struct Found
    {
        AudioResourcePtr resource;
        bool complete = true;
    };
    struct FoundAll
    {
        QList<AudioResourcePtr> resources;
        bool complete = true;
    };

    explicit AudiobookService(Clock now = {}, Gate allowed = {});

    // The first audiobook in the services' order for one language (none: any language).
    QCoro::Task<Found> searchByTitleAndAuthor(std::int64_t bookId, QString title,
                                              std::optional<QString> author,
                                              std::optional<QString> language);
    // Every distinct audiobook in the languages, catalogue first (one search per language, at
    // most kMaxInFlight at once), then the French site when French is asked, then the archive.
    QCoro::Task<FoundAll> searchAllLanguages(std::int64_t bookId, QString title,
                                             std::optional<QString> author, QStringList languages);

    // The key of the not-found memory.
    static QString memoryKey(const QString& title, const std::optional<QString>& author,
                             const std::optional<QString>& language);
    bool remembersNotFound(const QString& key) const { return notFound_.contains(key); }

private:
    struct Progress
    {
        bool complete = true;
    };
    struct LanguagesRun;

    QCoro::Task<HttpResponse> fetch(QString url, QList<std::pair<QString, QString>> query,
                                    qint64 maxBytes) const;
    QCoro::Task<AudioResourcePtr> searchLibriVox(std::int64_t bookId, QString title,
                                                 std::optional<QString> author,
                                                 std::optional<QString> language,
                                                 Progress& progress) const;
    QCoro::Task<QList<AudioChapter>> fetchLibriVoxChapters(QString feedUrl) const;
    QCoro::Task<AudioResourcePtr> searchLitteratureAudio(std::int64_t bookId, QString title,
                                                         std::optional<QString> author,
                                                         Progress& progress) const;
    QCoro::Task<AudioResourcePtr> searchInternetArchive(std::int64_t bookId, QString title,
                                                        std::optional<QString> author,
                                                        QStringList languages,
                                                        Progress& progress) const;
    QCoro::Task<void> catalogueWorker(std::shared_ptr<LanguagesRun> run) const;
    QDateTime now() const;

    HttpClient client_;
    Clock now_;
    Gate allowed_;
    QHash<QString, QDateTime> notFound_;
};

} // namespace vellumora
