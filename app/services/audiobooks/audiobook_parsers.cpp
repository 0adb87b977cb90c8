/*
 * Turns the JSON answers of three audiobook services and the XML of a chapter feed into
 * AudioResource and AudioChapter values. The JSON readers find the list of entries, pick one and
 * copy its fields through the helpers at the top, which settle what happens on absent, null and
 * mistyped values. A catalogue resource comes without chapters: its rssUrl leads to the feed that
 * parseChapterFeed reads afterwards, whereas the French site's chapters are read from the post
 * itself. findBestLitteratureMatch goes before litteratureResource, which takes the post it found.
 * No state is kept between calls, and the caller supplies the time.
 */
#include "services/audiobooks/audiobook_parsers.h"

#include "services/audiobooks/audiobook_matching.h"
#include "utils/text/html_text.h"

#include <QStringList>
#include <QXmlStreamReader>

#include <stdexcept>
#include <vector>

namespace vellumora {

namespace {

using Json = nlohmann::ordered_json;

// Callers use the value right after their type check, so they depend on this not returning.
[[noreturn]] void throwWrongAudiobookFieldType(const char* key)
{
    throw std::runtime_error(std::string("Unexpected type of \"") + key + "\"");
}

// A text field: none when absent or null; another type throws.
std::optional<QString> optionalAudiobookText(const Json& object, const char* key)
{
    const auto found = object.find(key);
    if (found == object.end() || found->is_null())
        return std::nullopt;
    if (!found->is_string())
        throwWrongAudiobookFieldType(key);
    return QString::fromStdString(found->get<std::string>());
}

// An object field: empty when absent or null; another type throws.
const Json& optionalAudiobookObject(const Json& object, const char* key)
{
    // The function returns a reference, so the empty case needs an object that outlives the call;
    // a temporary would dangle. In the other case the reference points into `object` and is valid
    // as long as that is.
    static const Json empty = Json::object();
    const auto found = object.find(key);
    if (found == object.end() || found->is_null())
        return empty;
    if (!found->is_object())
        throwWrongAudiobookFieldType(key);
    return *found;
}

// How a value reads as text; none for null.
std::optional<QString> audiobookTextForm(const Json& value)
{
    if (value.is_null())
        return std::nullopt;
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    // Other types give their JSON form: 42 reads as "42" and true as "true".
    return QString::fromStdString(value.dump());
}

// Unlike optionalAudiobookText, a number does not throw here but is turned into text, which suits
// ids that may come as 42 or as "42". An absent key and a null both give none.
std::optional<QString> audiobookTextFormOf(const Json& object, const char* key)
{
    const auto found = object.find(key);
    if (found == object.end())
        return std::nullopt;
    return audiobookTextForm(*found);
}

// A whole number as a text reads it (sign allowed, nothing else).
std::optional<qint64> readAudiobookInteger(const QString& text)
{
    // toLongLong returns 0 on failure as well, so `ok` is what tells a real "0" from unreadable
    // text. " 42 " gives 42; "4.5" and "" give none.
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

// Takes a number or its text, and gives none for the rest instead of throwing. A JSON number with
// a fraction part, even 3.0, is not an integer here and gives none.
std::optional<qint64> audiobookIntegerOf(const Json& value)
{
    if (value.is_number_integer())
        return value.get<qint64>();
    if (value.is_string())
        return readAudiobookInteger(QString::fromStdString(value.get<std::string>()));
    return std::nullopt;
}

// Reads three pieces as hours, minutes and seconds, and two as minutes and seconds: 1, 02, 03 give
// 3600 + 120 + 3 = 3723, and 12, 30 give 750. An unreadable piece counts 0 without spoiling the
// others, so 1, x, 05 give 3605. Minutes and seconds above 59 are simply added up.
int durationPiecesInSeconds(const QStringList& pieces)
{
    const auto piece = [&](int i) { return int(readAudiobookInteger(pieces[i]).value_or(0)); };
    if (pieces.size() == 3)
        return piece(0) * 3600 + piece(1) * 60 + piece(2);
    if (pieces.size() == 2)
        return piece(0) * 60 + piece(1);
    return 0;
}

// The start of a resource for the three services, with the same instant as creation and update
// time. The callers fill in the source id, the title and whatever else the answer holds.
AudioResource newAudioResource(std::int64_t bookId, AudioSource source, const QDateTime& now)
{
    AudioResource resource;
    resource.bookId = bookId;
    resource.source = source;
    resource.createdAt = now;
    resource.updatedAt = now;
    return resource;
}

// The title of a French site post: its rendered HTML as plain text; empty when absent.
QString frenchPostTitle(const Json& post)
{
    return htmlToPlainText(
        optionalAudiobookText(optionalAudiobookObject(post, "title"), "rendered").value_or(""));
}

// A value other than null or an empty text counts as audio, whatever its type.
// findBestLitteratureMatch uses this to prefer posts that can be played.
bool frenchPostHasAudio(const Json& post)
{
    const Json& meta = optionalAudiobookObject(post, "meta");
    for (const char* key : {"stream", "download_url"}) {
        const auto value = audiobookTextFormOf(meta, key);
        if (value && !value->isEmpty())
            return true;
    }
    return false;
}

// Softer than optionalAudiobookText: a value of another type or an empty text gives none, so that
// litteratureResource can go on to its next address instead of failing.
std::optional<QString> nonEmptyAudiobookText(const Json& object, const char* key)
{
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string() || found->get<std::string>().empty())
        return std::nullopt;
    return QString::fromStdString(found->get<std::string>());
}

} // namespace

std::optional<AudioResource> AudiobookParsers::parseLibriVoxResponse(
    const QByteArray& body, std::int64_t bookId, const QString& title,
    const std::optional<QString>& language, const QDateTime& now)
{
    // The last argument turns parse exceptions off; a malformed body comes back as a discarded
    // value, which the next check turns into nothing.
    const Json data = Json::parse(body.constData(), body.constData() + body.size(), nullptr, false);
    if (data.is_discarded() || !data.is_object())
        return std::nullopt;
    const auto books = data.find("books");
    if (books == data.end() || books->is_null())
        return std::nullopt;
    if (!books->is_array())
        throwWrongAudiobookFieldType("books");
    if (books->empty())
        return std::nullopt;

    // Both titles must go through the same normalisation before isTitleMatch compares them; the
    // query's is done once, outside the loop.
    const QString query = AudiobookMatching::normalizeForComparison(title);
    // No language, or an empty one, switches the language filter off, and the title alone decides.
    const std::optional<QString> wanted =
        language && !language->isEmpty()
            ? std::optional(AudiobookMatching::catalogueLanguageName(*language))
            : std::nullopt;
    // Points into `data`, so the fields have to be copied before that goes out of scope.
    const Json* chosen = nullptr;
    for (const Json& book : *books) {
        if (!book.is_object())
            continue;
        if (wanted) {
            // The names fit when either contains the other: a wanted "english" takes "old
            // english", and a wanted "brazilian portuguese" takes "portuguese". A book without a
            // language passes too, since every string contains the empty one. Lower case is needed
            // here because catalogueLanguageName returns lower case.
            const QString spoken = optionalAudiobookText(book, "language").value_or("").toLower();
            if (!spoken.contains(*wanted) && !wanted->contains(spoken))
                continue;
        }
        const QString candidate = AudiobookMatching::normalizeForComparison(
            optionalAudiobookText(book, "title").value_or(""));
        if (AudiobookMatching::isTitleMatch(query, candidate)) {
            chosen = &book;
            break;
        }
    }
    if (!chosen)
        return std::nullopt;

    AudioResource resource = newAudioResource(bookId, AudioSource::librivox, now);
    resource.sourceId = audiobookTextFormOf(*chosen, "id").value_or("");
    // The title searched for stands in when the book has none; a title that is present but empty
    // is kept.
    resource.title = optionalAudiobookText(*chosen, "title").value_or(title);
    resource.language = optionalAudiobookText(*chosen, "language");
    if (const auto seconds = chosen->find("totaltimesecs"); seconds != chosen->end())
        resource.durationSeconds = parseLibriVoxDuration(*seconds);
    resource.rssUrl = optionalAudiobookText(*chosen, "url_rss");
    return resource;
}

// 5400 and "5400" both give 5400, while null and 5400.5 give none, so an unknown length is not
// mistaken for a length of zero.
std::optional<int> AudiobookParsers::parseLibriVoxDuration(const Json& value)
{
    const auto seconds = audiobookIntegerOf(value);
    if (!seconds)
        return std::nullopt;
    return int(*seconds);
}

// Walks the tokens once and counts the open elements, so that the end of an item is recognised by
// its depth. Inside an item the first title, address and duration win; elements outside items,
// such as the feed's own title, are passed over.
QList<AudioChapter> AudiobookParsers::parseChapterFeed(const QByteArray& feed)
{
    QXmlStreamReader xml(feed);
    // Feeds use prefixes (itunes:) that they do not always declare.
    xml.setNamespaceProcessing(false);
    QList<AudioChapter> chapters;
    std::optional<QString> title;
    std::optional<QString> address;
    std::optional<QString> duration;
    int depth = 0;
    // Depth of the item being read, or -1 outside items.
    int itemDepth = -1;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            const QStringView name = xml.qualifiedName();
            if (itemDepth < 0) {
                if (name == u"item") {
                    itemDepth = depth;
                    // Clears what the previous item left, or an item without a title would inherit
                    // its neighbour's.
                    title.reset();
                    address.reset();
                    duration.reset();
                }
                continue;
            }
            if (name == u"title" && !title) {
                title = xml.readElementText(QXmlStreamReader::IncludeChildElements);
                // readElementText has consumed the end tag as well, so the loop will not see it;
                // without this step the depth would stay one too high and the item's end would be
                // missed.
                --depth;
            } else if (name == u"enclosure" && !address) {
                if (xml.attributes().hasAttribute(QStringLiteral("url")))
                    address = xml.attributes().value(QStringLiteral("url")).toString();
            } else if (name == u"itunes:duration" && !duration) {
                duration = xml.readElementText(QXmlStreamReader::IncludeChildElements);
                --depth;
            }
        } else if (token == QXmlStreamReader::EndElement) {
            if (depth == itemDepth) {
                itemDepth = -1;
                if (address && !address->isEmpty()) {
                    // Counts the chapters kept, not the items met, so items without audio leave no
                    // gap. The first kept one is "ch_0" with index 0 and, failing a title, is
                    // called "Chapter 1".
                    const int n = int(chapters.size());
                    AudioChapter chapter;
                    chapter.id = QStringLiteral("ch_") + QString::number(n);
                    chapter.index = n;
                    chapter.title =
                        title.value_or(QStringLiteral("Chapter ") + QString::number(n + 1))
                            .remove(QStringLiteral("<![CDATA["))
                            .remove(QStringLiteral("]]>"))
                            .trimmed();
                    chapter.url = *address;
                    chapter.durationSeconds = duration ? parseFeedDuration(*duration) : 0;
                    chapters.append(std::move(chapter));
                }
            }
            --depth;
        }
    }
    // atEnd is also true after an error, so a broken feed ends the loop like a complete one.
    // Throwing here discards the chapters read up to that point.
    if (xml.hasError())
        throw std::runtime_error(xml.errorString().toStdString());
    return chapters;
}

int AudiobookParsers::parseFeedDuration(const QString& text)
{
    return durationPiecesInSeconds(text.split(QLatin1Char(':')));
}

// The pointer leads into `posts`, which the caller must keep alive while using it.
const Json* AudiobookParsers::findBestLitteratureMatch(const Json& posts, const QString& title)
{
    const QString query = AudiobookMatching::normalizeForComparison(title);
    const auto matches = [&](const Json& post) {
        return AudiobookMatching::isTitleMatch(
            query, AudiobookMatching::normalizeForComparison(frenchPostTitle(post)));
    };
    // The first matching post with audio; else the first matching post, that is the first
    // matching one of those without audio (the others were looked at already). Each title is
    // read once.
    std::vector<const Json*> silent;
    // With a silent match A, an audible post B of another title and an audible match C, the result
    // is C; without C it is A.
    for (const Json& post : posts) {
        if (!post.is_object())
            continue;
        if (!frenchPostHasAudio(post))
            silent.push_back(&post);
        else if (matches(post))
            return &post;
    }
    for (const Json* post : silent) {
        if (matches(*post))
            return post;
    }
    return nullptr;
}

// Works on a post already chosen; it does not compare titles. The chapters get an id and a title
// but no address of their own.
AudioResource AudiobookParsers::litteratureResource(const Json& post, std::int64_t bookId,
                                                    const QString& title, const QDateTime& now)
{
    AudioResource resource = newAudioResource(bookId, AudioSource::litteratureaudio, now);
    const Json& meta = optionalAudiobookObject(post, "meta");
    resource.sourceId = audiobookTextFormOf(post, "id").value_or("");
    const QString shown = frenchPostTitle(post);
    // The post's title is used whenever "rendered" exists, even if it turns out empty; the title
    // searched for serves only when the key is absent.
    resource.title = optionalAudiobookObject(post, "title").contains("rendered") ? shown : title;
    resource.language = QStringLiteral("French");
    // The first usable address wins: "stream", then "download_url", then "stream_url". The first
    // two are skipped when empty or not text; the last is read strictly and throws on another
    // type.
    if (auto stream = nonEmptyAudiobookText(meta, "stream"))
        resource.streamUrl = std::move(stream);
    else if (auto download = nonEmptyAudiobookText(meta, "download_url"))
        resource.streamUrl = std::move(download);
    else
        resource.streamUrl = optionalAudiobookText(meta, "stream_url");
    if (const auto duration = meta.find("duration"); duration != meta.end())
        resource.durationSeconds = parseDurationMs(*duration);
    const auto items = meta.find("items");
    if (items != meta.end() && items->is_array() && !items->empty()) {
        QList<AudioChapter> chapters;
        int i = 0;
        for (const Json& item : *items) {
            // An item reads "id:title", and the title may hold colons itself: "12:Part 1: The Sea"
            // gives the id "12" and the title "Part 1: The Sea". An item without a colon is wholly
            // the id and gets a numbered title, "Chapitre 1" for the first.
            const QStringList pieces =
                audiobookTextForm(item).value_or(QStringLiteral("null")).split(':');
            AudioChapter chapter;
            chapter.id = pieces.first();
            chapter.title = pieces.size() >= 2
                                ? pieces.mid(1).join(QLatin1Char(':'))
                                : QStringLiteral("Chapitre ") + QString::number(i + 1);
            chapter.index = i;
            chapters.append(std::move(chapter));
            ++i;
        }
        resource.chapters = std::move(chapters);
    }
    return resource;
}

// The division drops the remainder: 61999 gives 61.
std::optional<int> AudiobookParsers::parseDurationMs(const Json& value)
{
    const auto ms = audiobookIntegerOf(value);
    if (!ms)
        return std::nullopt;
    return int(*ms / 1000);
}

// Parses with exceptions on, unlike parseLibriVoxResponse, so a malformed body throws and is not
// taken for an empty result.
std::optional<AudioResource> AudiobookParsers::parseArchiveResponse(const QByteArray& body,
                                                                    std::int64_t bookId,
                                                                    const QString& title,
                                                                    const QDateTime& now)
{
    const Json data = Json::parse(body.constData(), body.constData() + body.size());
    if (!data.is_object())
        throw std::runtime_error("The archive's answer is not a JSON object");
    const Json& response = optionalAudiobookObject(data, "response");
    const auto docs = response.find("docs");
    if (docs == response.end() || docs->is_null())
        return std::nullopt;
    if (!docs->is_array())
        throwWrongAudiobookFieldType("docs");
    if (docs->empty())
        return std::nullopt;
    const Json& doc = docs->front();
    if (!doc.is_object())
        throwWrongAudiobookFieldType("docs");
    // The identifier serves both as source id and for building the item's address below, so a
    // document without one gives nothing.
    const std::optional<QString> identifier = optionalAudiobookText(doc, "identifier");
    if (!identifier)
        return std::nullopt;

    AudioResource resource = newAudioResource(bookId, AudioSource::archive, now);
    resource.sourceId = *identifier;
    resource.title = optionalAudiobookText(doc, "title").value_or(title);
    // The language may be a text or a list. A list gives its first entry, ["eng", "fre"] reading
    // as "eng", and an empty list none.
    if (const auto language = doc.find("language"); language != doc.end()) {
        if (language->is_array())
            resource.language =
                language->empty() ? std::nullopt : audiobookTextForm(language->front());
        else
            resource.language = audiobookTextForm(*language);
    }
    if (const auto runtime = doc.find("runtime"); runtime != doc.end())
        resource.durationSeconds = parseArchiveRuntime(*runtime);
    resource.streamUrl = AudioServiceHosts::archiveItemPage(*identifier);
    resource.narrator = optionalAudiobookText(doc, "creator");
    return resource;
}

// Gives none where parseFeedDuration gives 0: "90" is a single piece and stays unknown, while
// "1:30" gives 90.
std::optional<int> AudiobookParsers::parseArchiveRuntime(const Json& value)
{
    if (!value.is_string())
        return std::nullopt;
    const QStringList pieces = QString::fromStdString(value.get<std::string>()).split(':');
    if (pieces.size() != 3 && pieces.size() != 2)
        return std::nullopt;
    return durationPiecesInSeconds(pieces);
}

} // namespace vellumora
