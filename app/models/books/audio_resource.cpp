/*
 * Names the audiobook services, works out their addresses and turns audiobooks and their chapters
 * into JSON. Every address starts from baseUrl, which prefers an environment variable to the
 * built-in default and removes trailing slashes, so the other address methods can append paths
 * directly. AudioResource::toJson calls AudioChapter::toJson for each chapter, and both write
 * missing values as null instead of leaving the key out.
 */
#include "models/books/audio_resource.h"

#include <QtGlobal>

namespace vellumora {

namespace {

using nlohmann::ordered_json;

ordered_json audioJsonText(const std::optional<QString>& value)
{
    return value ? ordered_json(value->toStdString()) : ordered_json(nullptr);
}

ordered_json audioJsonNumber(const std::optional<int>& value)
{
    return value ? ordered_json(*value) : ordered_json(nullptr);
}

// With local time two hours ahead of UTC, 10:00 UTC is written as "12:00:00.000" after the date.
// The text does not record the offset, so a reader must take it as local time.
QString audioLocalIsoTime(const QDateTime& time)
{
    // Local time without a zone designator, milliseconds kept.
    return time.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

QString withoutTrailingSlashes(QString address)
{
    // Removes every slash at the end, not just one; a text of slashes alone becomes empty.
    while (address.endsWith(QLatin1Char('/')))
        address.chop(1);
    return address;
}

} // namespace

QString audioSourceName(AudioSource source)
{
    switch (source) {
    case AudioSource::librivox:
        return QStringLiteral("librivox");
    case AudioSource::litteratureaudio:
        return QStringLiteral("litteratureaudio");
    case AudioSource::archive:
        // Leaves the switch for the final return, which also answers for a value outside the
        // enumerators.
        break;
    }
    return QStringLiteral("archive");
}

QString audioSourceText(AudioSource source)
{
    return QStringLiteral("AudioSource.") + audioSourceName(source);
}

QString audioSourceLabel(AudioSource source)
{
    switch (static_cast<int>(source)) {
    case 0:
        return QStringLiteral("LibriVox");
    case 1:
        return QStringLiteral("Littérature Audio");
    default:
        return QStringLiteral("Internet Archive");
    }
}

QString AudioServiceHosts::baseUrl(AudioSource source)
{
    // Both pointers are set by the switch, so the source must be one of the three enumerators.
    const char* variable = nullptr;
    const char* fallback = nullptr;
    switch (source) {
    case AudioSource::librivox:
        variable = "VELLUMORA_LIBRIVOX_URL";
        fallback = "https://librivox.org";
        break;
    case AudioSource::litteratureaudio:
        variable = "VELLUMORA_LITTERATUREAUDIO_URL";
        fallback = "https://www.litteratureaudio.com";
        break;
    case AudioSource::archive:
        variable = "VELLUMORA_ARCHIVE_URL";
        fallback = "https://archive.org";
        break;
    }
    // A variable holding only spaces counts as unset, because the trimmed text is empty.
    const QString configured = qEnvironmentVariable(variable).trimmed();
    return withoutTrailingSlashes(configured.isEmpty() ? QString::fromLatin1(fallback)
                                                       : configured);
}

QString AudioServiceHosts::homePage(AudioSource source)
{
    // The base never ends in a slash, so exactly one is added here.
    return baseUrl(source) + QLatin1Char('/');
}

QString AudioServiceHosts::archiveHost()
{
    const QString base = baseUrl(AudioSource::archive);
    const qsizetype scheme = base.indexOf(QStringLiteral("://"));
    return scheme < 0 ? base : base.mid(scheme + 3);
}

QString AudioServiceHosts::archiveItemPage(const QString& identifier)
{
    return baseUrl(AudioSource::archive) + QStringLiteral("/details/") + identifier;
}

QString AudioChapter::formattedDuration() const
{
    if (!durationSeconds)
        return QStringLiteral("--:--");
    // 3725 seconds give 62 and 5, shown as "62:05"; there is no hours part.
    const int minutes = *durationSeconds / 60;
    const int seconds = *durationSeconds % 60;
    return QStringLiteral("%1:%2")
        .arg(minutes, 2, 10, QLatin1Char('0'))
        .arg(seconds, 2, 10, QLatin1Char('0'));
}

ordered_json AudioChapter::toJson() const
{
    // ordered_json keeps insertion order, so the order of these assignments is the order of the
    // keys in the output.
    ordered_json out = ordered_json::object();
    out["id"] = id.toStdString();
    out["title"] = title.toStdString();
    out["url"] = url.toStdString();
    out["duration_seconds"] = audioJsonNumber(durationSeconds);
    out["index"] = index;
    return out;
}

ordered_json AudioResource::toJson() const
{
    ordered_json out = ordered_json::object();
    out["book_id"] = bookId;
    out["source"] = audioSourceName(source).toStdString();
    out["source_id"] = sourceId.toStdString();
    out["title"] = title.toStdString();
    out["language"] = audioJsonText(language);
    out["duration_seconds"] = audioJsonNumber(durationSeconds);
    out["stream_url"] = audioJsonText(streamUrl);
    out["rss_url"] = audioJsonText(rssUrl);
    out["narrator"] = audioJsonText(narrator);
    // No chapter list is written as null, a list without chapters as [], so the two remain
    // distinct.
    if (chapters) {
        ordered_json list = ordered_json::array();
        for (const AudioChapter& chapter : *chapters)
            list.push_back(chapter.toJson());
        out["chapters"] = std::move(list);
    } else {
        out["chapters"] = nullptr;
    }
    out["created_at"] = audioLocalIsoTime(createdAt).toStdString();
    out["updated_at"] = audioLocalIsoTime(updatedAt).toStdString();
    return out;
}

} // namespace vellumora
