/*
 * Searches three audiobook services for a title: searchByTitleAndAuthor asks them in turn and
 * stops at the first hit, while searchAllLanguages gathers results over several languages. The
 * per-service searches build a query, send it through fetch, have AudiobookParsers read the body
 * and pass the resource through keptToOutsideAddresses before returning it. A Progress shared by
 * the steps of one search records whether a service failed to answer. It decides whether a
 * "nothing found" may enter notFound_, which the single search consults before asking anyone.
 * Failures are caught and logged, so that one service does not keep the next from being asked.
 */
#include "services/audiobooks/audiobook_service.h"

#include "services/audiobooks/audiobook_matching.h"
#include "services/audiobooks/audiobook_parsers.h"

#include "base/outside_address.h"

#include <QDebug>
#include <QSet>

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <vector>

namespace vellumora {

namespace {

using Query = QList<std::pair<QString, QString>>;

// Without noquote, QDebug would put the text in quotes and escape its special characters.
void logAudiobookService(const QString& line)
{
    qDebug().noquote() << QStringLiteral("[AudiobookService] ") + line;
}

QString audiobookErrorText(const std::exception& e)
{
    return QString::fromUtf8(e.what());
}

// An answer of the service, found or not; anything else (a server failure, a refusal) leaves the
// search incomplete.
bool audiobookServiceAnswered(int status)
{
    return status == 200 || status == 404;
}

// Replaces the value where it stands, keeping the order of the parameters, and appends the pair
// when the name is new. The query is a list, so a plain append would send the name twice.
void setAudiobookQueryParameter(Query& query, const QString& key, const QString& value)
{
    for (auto& [name, current] : query) {
        if (name == key) {
            current = value;
            return;
        }
    }
    query.append({key, value});
}

// Drops the parameter wherever it occurs and tells whether there was one; an absent name is no
// error.
bool removeAudiobookQueryParameter(Query& query, const QString& key)
{
    return query.removeIf([&](const auto& p) { return p.first == key; }) > 0;
}

bool hasAudiobookQueryParameter(const Query& query, const QString& key)
{
    return std::any_of(query.begin(), query.end(), [&](const auto& p) { return p.first == key; });
}

// An address from a service's answer that may be played or fetched: a public one, or one on the
// service's own host (base/outside_address.h).
bool mayFetchFromAnswer(const QString& url, AudioSource source)
{
    return base::isOutsideAddress(url.toStdString(),
                                  AudioServiceHosts::baseUrl(source).toStdString());
}

// The resource without the addresses its answer may not send this machine to: a feed or stream
// elsewhere is dropped, a chapter elsewhere cannot be played on its own.
AudioResource keptToOutsideAddresses(AudioResource resource)
{
    // Reads `resource.source` to know the service's own host, so the source has to be set before
    // this is called. An empty address is left as it is.
    for (std::optional<QString>* address : {&resource.streamUrl, &resource.rssUrl})
        if (*address && !(*address)->isEmpty() && !mayFetchFromAnswer(**address, resource.source))
            address->reset();
    // The chapter stays in the list with an empty address, so that indexes and titles keep their
    // places.
    if (resource.chapters)
        for (AudioChapter& chapter : *resource.chapters)
            if (!chapter.url.isEmpty() && !mayFetchFromAnswer(chapter.url, resource.source))
                chapter.url.clear();
    return resource;
}

// Compares whole values without regard to case: "FR" counts, "afr" does not. An empty list does
// not ask for French.
bool languagesAskFrench(const QStringList& languages)
{
    for (const QString& language : languages) {
        const QString lower = language.toLower();
        if (lower == u"fr" || lower == u"fre" || lower == u"fra" || lower == u"french")
            return true;
    }
    return false;
}

} // namespace

// What the workers of one searchAllLanguages call share. It is held by shared_ptr, so that it
// lives as long as a worker still uses it.
struct AudiobookService::LanguagesRun
{
    std::int64_t bookId = 0;
    QString title;
    std::optional<QString> author;
    QStringList languages;
    // Slot i belongs to languages[i] and stays null when nothing was found, so the order of the
    // results does not depend on which answer arrives first.
    QList<AudioResourcePtr> found;
    // Index of the next language that no worker has taken yet.
    int next = 0;
    Progress progress;
};

// Both functions may be empty: without a clock the system time is used, and without a gate
// requests are not held back.
AudiobookService::AudiobookService(Clock now, Gate allowed)
    : client_(QString(), kConnectTimeout, kReceiveTimeout), now_(std::move(now)),
      allowed_(std::move(allowed))
{
}

QDateTime AudiobookService::now() const
{
    return now_ ? now_() : QDateTime::currentDateTime();
}

// Case does not matter and an absent author or language counts as an empty one: "Emma", "Jane
// Austen" and "EN" give "emma_jane austen_en". A new search criterion has to enter the key, or one
// search would be answered with the remembered miss of another.
QString AudiobookService::memoryKey(const QString& title, const std::optional<QString>& author,
                                    const std::optional<QString>& language)
{
    return title.toLower() + QLatin1Char('_') + author.value_or(QString()).toLower() +
           QLatin1Char('_') + language.value_or(QString()).toLower();
}

// The one way out to the network for the searches and the chapter feed. The parameters are taken
// by value because the coroutine may still need them after the caller's temporaries are gone.
QCoro::Task<HttpResponse> AudiobookService::fetch(QString url, Query query, qint64 maxBytes) const
{
    // Asked before each request, so switching audiobooks off also stops a search under way. The
    // exception makes the search incomplete, which keeps the refusal from being remembered as
    // "nothing found".
    if (allowed_ && !allowed_())
        throw std::runtime_error("Audiobooks are switched off");
    HttpRequest request = HttpRequest::make("GET", std::move(url));
    request.queryParameters = std::move(query);
    request.responseType = HttpResponseType::Bytes;
    request.maxResponseBytes = maxBytes;
    request.totalTimeout = kTotalTimeout;
    request.maxRedirects = kMaxRedirects;
    // Accepts every status, since the callers judge it themselves: a 404 is an answer, a 500 is
    // not.
    request.acceptStatus = [](int) { return true; };
    co_return co_await client_.send(std::move(request));
}

QCoro::Task<AudiobookService::Found>
AudiobookService::searchByTitleAndAuthor(std::int64_t bookId, QString title,
                                         std::optional<QString> author,
                                         std::optional<QString> language)
{
    // Title, author and language together make the entry, so a miss in one language does not block
    // a search in another.
    const QString key = memoryKey(title, author, language);
    if (const auto remembered = notFound_.constFind(key); remembered != notFound_.constEnd()) {
        // A recent miss is reported as a complete answer without a request. An older one is
        // removed, and the services are asked again.
        if (remembered->secsTo(now()) < kNotFoundMemorySecs) {
            logAudiobookService(QStringLiteral("Cached not-found for: %1 (lang: %2)")
                                    .arg(title, language.value_or(QString())));
            co_return Found{AudioResourcePtr{}, true};
        }
        notFound_.remove(key);
    }

    // Shared by the three searches below; they can set it incomplete, and nothing sets it back.
    Progress progress;
    try {
        const AudioResourcePtr found =
            co_await searchLibriVox(bookId, title, author, language, progress);
        if (found) {
            logAudiobookService(QStringLiteral("Found on LibriVox: ") + found->title);
            // A hit counts as complete even if an earlier attempt failed, and the remaining
            // services are not asked.
            co_return Found{found, true};
        }
    } catch (const std::exception& e) {
        progress.complete = false;
        logAudiobookService(QStringLiteral("LibriVox error: ") + audiobookErrorText(e));
    }

    // The French site is asked when no language is given or when the value contains "fr", as "fr",
    // "fre" and "french" do; for "en" it is skipped, which does not make the search incomplete.
    const QString lower = language.value_or(QString()).toLower();
    if (lower.isEmpty() || lower.contains(QLatin1String("fr"))) {
        try {
            const AudioResourcePtr found =
                co_await searchLitteratureAudio(bookId, title, author, progress);
            if (found) {
                logAudiobookService(QStringLiteral("Found on Litteratureaudio: ") + found->title);
                co_return Found{found, true};
            }
        } catch (const std::exception& e) {
            progress.complete = false;
            logAudiobookService(QStringLiteral("Litteratureaudio error: ") + audiobookErrorText(e));
        }
    }

    // The empty list leaves the language clause out of the archive's query, so what is found here
    // may be in another language than the one asked for.
    try {
        const AudioResourcePtr found =
            co_await searchInternetArchive(bookId, title, author, {}, progress);
        if (found) {
            logAudiobookService(QStringLiteral("Found on Internet Archive: ") + found->title);
            co_return Found{found, true};
        }
    } catch (const std::exception& e) {
        progress.complete = false;
        logAudiobookService(QStringLiteral("Internet Archive error: ") + audiobookErrorText(e));
    }

    // Only an answer of every service is a real "nothing": a failure is asked again next time.
    if (progress.complete)
        notFound_.insert(key, now());
    logAudiobookService(QStringLiteral("No audiobook found for: ") + title);
    if (!progress.complete)
        logAudiobookService(QStringLiteral("Not every service answered; not remembered: ") + title);
    co_return Found{AudioResourcePtr{}, progress.complete};
}

// Takes languages from the shared run until none is left. A failure is noted and logged here, so
// the worker goes on with the next language.
QCoro::Task<void> AudiobookService::catalogueWorker(std::shared_ptr<LanguagesRun> run) const
{
    while (run->next < run->languages.size()) {
        // There is no co_await between the test and this increment, so workers resumed on the same
        // thread cannot take the same language twice.
        const int i = run->next++;
        const QString language = run->languages[i];
        try {
            run->found[i] = co_await searchLibriVox(run->bookId, run->title, run->author, language,
                                                    run->progress);
        } catch (const std::exception& e) {
            run->progress.complete = false;
            logAudiobookService(QStringLiteral("LibriVox error for lang=%1: %2")
                                    .arg(language, audiobookErrorText(e)));
        }
    }
}

// Asks the catalogue once per language, the French site at most once and the archive once for all
// the languages together. It neither reads nor fills notFound_.
QCoro::Task<AudiobookService::FoundAll>
AudiobookService::searchAllLanguages(std::int64_t bookId, QString title,
                                     std::optional<QString> author, QStringList languages)
{
    auto run = std::make_shared<LanguagesRun>();
    run->bookId = bookId;
    run->title = title;
    run->author = author;
    run->languages = languages;
    // The slots must exist before a worker starts, since the workers write by index and do not
    // append.
    run->found.resize(languages.size());

    // A few workers share the languages, so that at most kMaxInFlight requests are open.
    std::vector<QCoro::Task<void>> workers;
    // With fewer languages than kMaxInFlight one worker per language is enough; an empty list
    // starts none.
    const qsizetype count = std::min<qsizetype>(kMaxInFlight, languages.size());
    for (qsizetype i = 0; i < count; ++i)
        workers.push_back(catalogueWorker(run));
    // QCoro tasks start running when they are called, so the workers are already under way
    // together; awaiting them in turn just waits until the last one is done.
    for (auto& worker : workers)
        co_await std::move(worker);

    QList<AudioResourcePtr> kept;
    QSet<QString> seen;
    // Skips null results and ids already kept, so a book found under two languages appears once.
    // The first one wins, which puts catalogue results in the order of the languages, then the
    // French site's, then the archive's.
    const auto addIfNew = [&](const AudioResourcePtr& resource) {
        if (resource && !seen.contains(resource->sourceId)) {
            seen.insert(resource->sourceId);
            kept.append(resource);
        }
    };
    for (const AudioResourcePtr& resource : run->found)
        addIfNew(resource);

    Progress& progress = run->progress;
    if (languagesAskFrench(languages)) {
        try {
            addIfNew(co_await searchLitteratureAudio(bookId, title, author, progress));
        } catch (const std::exception& e) {
            progress.complete = false;
            logAudiobookService(QStringLiteral("Litteratureaudio error: ") + audiobookErrorText(e));
        }
    }
    try {
        addIfNew(co_await searchInternetArchive(bookId, title, author, languages, progress));
    } catch (const std::exception& e) {
        progress.complete = false;
        logAudiobookService(QStringLiteral("Internet Archive error: ") + audiobookErrorText(e));
    }

    logAudiobookService(
        QStringLiteral("searchAllLanguages: found %1 result(s) for \"%2\" in languages [%3]")
            .arg(kept.size())
            .arg(title, languages.join(QStringLiteral(", "))));
    co_return FoundAll{kept, progress.complete};
}

// Makes up to four attempts, from the narrowest query to the widest, and returns the first book
// the parser accepts. An attempt that fails marks the progress and gives way to the next instead
// of ending the search.
QCoro::Task<AudioResourcePtr> AudiobookService::searchLibriVox(std::int64_t bookId, QString title,
                                                               std::optional<QString> author,
                                                               std::optional<QString> language,
                                                               Progress& progress) const
{
    const QString searched = AudiobookMatching::normalizeTitle(title);
    const QString plain = AudiobookMatching::removeDiacritics(searched);
    Query query{{QStringLiteral("title"), searched},
                {QStringLiteral("format"), QStringLiteral("json")},
                {QStringLiteral("extended"), QStringLiteral("1")}};
    if (author && !author->isEmpty()) {
        const QString lastName = AudiobookMatching::extractLastName(*author);
        if (!lastName.isEmpty())
            query.append({QStringLiteral("author"), lastName});
    }
    const QString url =
        AudioServiceHosts::baseUrl(AudioSource::librivox) + QStringLiteral("/api/feed/audiobooks");
    const QString firstWord = searched.split(QLatin1Char(' ')).constFirst();

    // `query` is changed in place, so each attempt builds on the last: first title and author's
    // last name, then the title without diacritics, then no author, then the first word behind
    // "^". An attempt that would repeat an earlier query is skipped. "The Count of Monte Cristo"
    // with an author is sent as "Count of Monte Cristo" with the last name, skips the second
    // attempt for want of accents, then goes without the author, and last as "^Count".
    for (int attempt = 1; attempt <= 4; ++attempt) {
        if (attempt == 2) {
            if (plain == searched)
                continue;
            setAudiobookQueryParameter(query, QStringLiteral("title"), plain);
        } else if (attempt == 3) {
            if (!hasAudiobookQueryParameter(query, QStringLiteral("author")))
                continue;
            removeAudiobookQueryParameter(query, QStringLiteral("author"));
            setAudiobookQueryParameter(query, QStringLiteral("title"), plain);
        } else if (attempt == 4) {
            // A first word of three letters or fewer would match too much, and a title of one word
            // has been sent already.
            if (firstWord.size() <= 3 || firstWord == searched)
                continue;
            removeAudiobookQueryParameter(query, QStringLiteral("author"));
            setAudiobookQueryParameter(query, QStringLiteral("title"),
                                       QLatin1Char('^') + firstWord);
        }
        try {
            const HttpResponse response = co_await fetch(url, query, kMaxJsonBytes);
            if (!audiobookServiceAnswered(response.statusCode))
                progress.complete = false;
            // A 404 moves on without marking the progress, as the service did answer; other
            // failures have been marked above.
            if (response.statusCode != 200)
                continue;
            std::optional<AudioResource> found = AudiobookParsers::parseLibriVoxResponse(
                response.bytes, bookId, title, language, now());
            if (!found)
                continue;
            *found = keptToOutsideAddresses(std::move(*found));
            // The feed address has been through keptToOutsideAddresses by now, and that has to
            // come before the fetch. The chapters bring new addresses, which is why the resource
            // goes through it a second time afterwards.
            if (found->rssUrl && !found->rssUrl->isEmpty()) {
                QList<AudioChapter> chapters = co_await fetchLibriVoxChapters(*found->rssUrl);
                found->chapters = std::move(chapters);
                *found = keptToOutsideAddresses(std::move(*found));
                // The book is played from its first chapter. If that chapter's address was
                // cleared, the stream address stays as it was.
                if (found->hasChapters() && !found->chapters->first().url.isEmpty())
                    found->streamUrl = found->chapters->first().url;
            }
            co_return std::make_shared<const AudioResource>(std::move(*found));
        } catch (const std::exception&) {
            // The next attempt follows.
            progress.complete = false;
        }
    }
    co_return AudioResourcePtr{};
}

// A feed that cannot be fetched or read gives an empty list and no exception, so the book found is
// still returned and the attempt does not count as failed.
QCoro::Task<QList<AudioChapter>> AudiobookService::fetchLibriVoxChapters(QString feedUrl) const
{
    try {
        const HttpResponse response = co_await fetch(feedUrl, {}, kMaxFeedBytes);
        if (response.statusCode != 200)
            co_return QList<AudioChapter>{};
        co_return AudiobookParsers::parseChapterFeed(response.bytes);
    } catch (const std::exception& e) {
        logAudiobookService(QStringLiteral("RSS parsing error: ") + audiobookErrorText(e));
    }
    co_return QList<AudioChapter>{};
}

// Sends title and author as one search text and lets the parser choose among at most five posts.
// Exceptions from the fetch and the parser go to the caller, which marks the search incomplete.
QCoro::Task<AudioResourcePtr>
AudiobookService::searchLitteratureAudio(std::int64_t bookId, QString title,
                                         std::optional<QString> author, Progress& progress) const
{
    const QString search = author ? title + QLatin1Char(' ') + *author : title;
    const Query query{{QStringLiteral("search"), search},
                      {QStringLiteral("per_page"), QStringLiteral("5")}};
    const QString url = AudioServiceHosts::baseUrl(AudioSource::litteratureaudio) +
                        QStringLiteral("/wp-json/wp/v2/posts");
    const HttpResponse response = co_await fetch(url, query, kMaxJsonBytes);
    if (!audiobookServiceAnswered(response.statusCode))
        progress.complete = false;
    if (response.statusCode != 200)
        co_return AudioResourcePtr{};
    const nlohmann::ordered_json posts = nlohmann::ordered_json::parse(
        response.bytes.constData(), response.bytes.constData() + response.bytes.size(), nullptr,
        false);
    // A 200 whose body is not JSON is no real answer, so the miss must not be remembered. An empty
    // list, just below, is one.
    if (posts.is_discarded()) {
        progress.complete = false;
        co_return AudioResourcePtr{};
    }
    if (!posts.is_array() || posts.empty())
        co_return AudioResourcePtr{};
    const nlohmann::ordered_json* post = AudiobookParsers::findBestLitteratureMatch(posts, title);
    if (!post)
        co_return AudioResourcePtr{};
    // `post` points into `posts`, so the resource is built here while that list still exists.
    co_return std::make_shared<const AudioResource>(
        keptToOutsideAddresses(AudiobookParsers::litteratureResource(*post, bookId, title, now())));
}

// Asks the archive with a single query and takes what parseArchiveResponse makes of it. As in
// searchLitteratureAudio, exceptions are left to the caller.
QCoro::Task<AudioResourcePtr> AudiobookService::searchInternetArchive(std::int64_t bookId,
                                                                      QString title,
                                                                      std::optional<QString> author,
                                                                      QStringList languages,
                                                                      Progress& progress) const
{
    // The clauses are joined by AND further down: "Emma" by "Jane Austen" gives title:(Emma) AND
    // mediatype:audio AND creator:(Jane Austen). Escaping the inserted texts keeps a bracket or a
    // colon in a title from changing the query.
    QStringList clauses{QStringLiteral("title:(") + AudiobookMatching::escapeArchiveQuery(title) +
                            QLatin1Char(')'),
                        QStringLiteral("mediatype:audio")};
    if (author && !author->isEmpty()) {
        clauses << QStringLiteral("creator:(") + AudiobookMatching::escapeArchiveQuery(*author) +
                       QLatin1Char(')');
    }
    // One language is enough for a match, hence the OR: "fr" and "en" give language:(French OR
    // English). An empty list adds no clause, because empty brackets would not mean "any
    // language".
    if (!languages.isEmpty()) {
        QStringList names;
        for (const QString& language : languages) {
            names << AudiobookMatching::escapeArchiveQuery(
                AudiobookMatching::archiveLanguageName(language));
        }
        clauses << QStringLiteral("language:(") + names.join(QStringLiteral(" OR ")) +
                       QLatin1Char(')');
    }
    // The fields requested in "fl[]" are the ones parseArchiveResponse reads; a further field read
    // there has to be added here too.
    const Query query{
        {QStringLiteral("q"), clauses.join(QStringLiteral(" AND "))},
        {QStringLiteral("output"), QStringLiteral("json")},
        {QStringLiteral("rows"), QStringLiteral("5")},
        {QStringLiteral("fl[]"), QStringLiteral("identifier,title,creator,runtime,language")}};
    const QString url =
        AudioServiceHosts::baseUrl(AudioSource::archive) + QStringLiteral("/advancedsearch.php");
    const HttpResponse response = co_await fetch(url, query, kMaxJsonBytes);
    if (!audiobookServiceAnswered(response.statusCode))
        progress.complete = false;
    if (response.statusCode != 200)
        co_return AudioResourcePtr{};
    std::optional<AudioResource> found =
        AudiobookParsers::parseArchiveResponse(response.bytes, bookId, title, now());
    if (!found)
        co_return AudioResourcePtr{};
    co_return std::make_shared<const AudioResource>(keptToOutsideAddresses(std::move(*found)));
}

} // namespace vellumora
