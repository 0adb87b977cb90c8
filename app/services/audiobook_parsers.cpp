#include "services/audiobook_parsers.h"

#include "services/audiobook_matching.h"
#include "utils/html_text.h"

#include <QStringList>
#include <QXmlStreamReader>

#include <stdexcept>

namespace vellumora {

namespace {

using Json = nlohmann::ordered_json;

[[noreturn]] void wrongType(const char* key)
{
    throw std::runtime_error(std::string("Unexpected type of \"") + key + "\"");
}

// A text field: none when absent or null; another type throws.
std::optional<QString> optionalText(const Json& object, const char* key)
{
    const auto found = object.find(key);
    if (found == object.end() || found->is_null())
        return std::nullopt;
    if (!found->is_string())
        wrongType(key);
    return QString::fromStdString(found->get<std::string>());
}

// An object field: empty when absent or null; another type throws.
const Json& optionalObject(const Json& object, const char* key)
{
    static const Json empty = Json::object();
    const auto found = object.find(key);
    if (found == object.end() || found->is_null())
        return empty;
    if (!found->is_object())
        wrongType(key);
    return *found;
}

// How a value reads as text; none for null.
std::optional<QString> textForm(const Json& value)
{
    if (value.is_null())
        return std::nullopt;
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    return QString::fromStdString(value.dump());
}

std::optional<QString> textFormOf(const Json& object, const char* key)
{
    const auto found = object.find(key);
    if (found == object.end())
        return std::nullopt;
    return textForm(*found);
}

// A whole number as a text reads it (sign allowed, nothing else).
std::optional<qint64> readInteger(const QString& text)
{
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

std::optional<qint64> integerOf(const Json& value)
{
    if (value.is_number_integer())
        return value.get<qint64>();
    if (value.is_string())
        return readInteger(QString::fromStdString(value.get<std::string>()));
    return std::nullopt;
}

int piecesInSeconds(const QStringList& pieces)
{
    const auto piece = [&](int i) { return int(readInteger(pieces[i]).value_or(0)); };
    if (pieces.size() == 3)
        return piece(0) * 3600 + piece(1) * 60 + piece(2);
    if (pieces.size() == 2)
        return piece(0) * 60 + piece(1);
    return 0;
}

AudioResource baseResource(std::int64_t bookId, AudioSource source, const QDateTime& now)
{
    AudioResource resource;
    resource.bookId = bookId;
    resource.source = source;
    resource.createdAt = now;
    resource.updatedAt = now;
    return resource;
}

// The title of a French site post: its rendered HTML as plain text; empty when absent.
QString postTitle(const Json& post)
{
    return htmlToPlainText(optionalText(optionalObject(post, "title"), "rendered").value_or(""));
}

bool hasAudio(const Json& post)
{
    const Json& meta = optionalObject(post, "meta");
    for (const char* key : {"stream", "download_url"}) {
        const auto value = textFormOf(meta, key);
        if (value && !value->isEmpty())
            return true;
    }
    return false;
}

std::optional<QString> nonEmptyText(const Json& object, const char* key)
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
    const Json data = Json::parse(body.constData(), body.constData() + body.size(), nullptr, false);
    if (data.is_discarded() || !data.is_object())
        return std::nullopt;
    const auto books = data.find("books");
    if (books == data.end() || books->is_null())
        return std::nullopt;
    if (!books->is_array())
        wrongType("books");
    if (books->empty())
        return std::nullopt;

    const QString query = AudiobookMatching::normalizeForComparison(title);
    const std::optional<QString> wanted =
        language && !language->isEmpty()
            ? std::optional(AudiobookMatching::catalogueLanguageName(*language))
            : std::nullopt;
    const Json* chosen = nullptr;
    for (const Json& book : *books) {
        if (!book.is_object())
            continue;
        if (wanted) {
            const QString spoken = optionalText(book, "language").value_or("").toLower();
            if (!spoken.contains(*wanted) && !wanted->contains(spoken))
                continue;
        }
        const QString candidate =
            AudiobookMatching::normalizeForComparison(optionalText(book, "title").value_or(""));
        if (AudiobookMatching::isTitleMatch(query, candidate)) {
            chosen = &book;
            break;
        }
    }
    if (!chosen)
        return std::nullopt;

    AudioResource resource = baseResource(bookId, AudioSource::librivox, now);
    resource.sourceId = textFormOf(*chosen, "id").value_or("");
    resource.title = optionalText(*chosen, "title").value_or(title);
    resource.language = optionalText(*chosen, "language");
    if (const auto seconds = chosen->find("totaltimesecs"); seconds != chosen->end())
        resource.durationSeconds = parseLibriVoxDuration(*seconds);
    resource.rssUrl = optionalText(*chosen, "url_rss");
    return resource;
}

std::optional<int> AudiobookParsers::parseLibriVoxDuration(const Json& value)
{
    const auto seconds = integerOf(value);
    if (!seconds)
        return std::nullopt;
    return int(*seconds);
}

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
    int itemDepth = -1;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            const QStringView name = xml.qualifiedName();
            if (itemDepth < 0) {
                if (name == u"item") {
                    itemDepth = depth;
                    title.reset();
                    address.reset();
                    duration.reset();
                }
                continue;
            }
            if (name == u"title" && !title) {
                title = xml.readElementText(QXmlStreamReader::IncludeChildElements);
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
    if (xml.hasError())
        throw std::runtime_error(xml.errorString().toStdString());
    return chapters;
}

int AudiobookParsers::parseFeedDuration(const QString& text)
{
    return piecesInSeconds(text.split(QLatin1Char(':')));
}

const Json* AudiobookParsers::findBestLitteratureMatch(const Json& posts, const QString& title)
{
    const QString query = AudiobookMatching::normalizeForComparison(title);
    const auto matches = [&](const Json& post) {
        return AudiobookMatching::isTitleMatch(
            query, AudiobookMatching::normalizeForComparison(postTitle(post)));
    };
    for (const Json& post : posts) {
        if (post.is_object() && hasAudio(post) && matches(post))
            return &post;
    }
    for (const Json& post : posts) {
        if (post.is_object() && matches(post))
            return &post;
    }
    return nullptr;
}

AudioResource AudiobookParsers::litteratureResource(const Json& post, std::int64_t bookId,
                                                    const QString& title, const QDateTime& now)
{
    AudioResource resource = baseResource(bookId, AudioSource::litteratureaudio, now);
    const Json& meta = optionalObject(post, "meta");
    resource.sourceId = textFormOf(post, "id").value_or("");
    const QString shown = postTitle(post);
    resource.title = optionalObject(post, "title").contains("rendered") ? shown : title;
    resource.language = QStringLiteral("French");
    if (auto stream = nonEmptyText(meta, "stream"))
        resource.streamUrl = std::move(stream);
    else if (auto download = nonEmptyText(meta, "download_url"))
        resource.streamUrl = std::move(download);
    else
        resource.streamUrl = optionalText(meta, "stream_url");
    if (const auto duration = meta.find("duration"); duration != meta.end())
        resource.durationSeconds = parseDurationMs(*duration);
    const auto items = meta.find("items");
    if (items != meta.end() && items->is_array() && !items->empty()) {
        QList<AudioChapter> chapters;
        int i = 0;
        for (const Json& item : *items) {
            const QStringList pieces = textForm(item).value_or(QStringLiteral("null")).split(':');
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

std::optional<int> AudiobookParsers::parseDurationMs(const Json& value)
{
    const auto ms = integerOf(value);
    if (!ms)
        return std::nullopt;
    return int(*ms / 1000);
}

std::optional<AudioResource> AudiobookParsers::parseArchiveResponse(const QByteArray& body,
                                                                    std::int64_t bookId,
                                                                    const QString& title,
                                                                    const QDateTime& now)
{
    const Json data = Json::parse(body.constData(), body.constData() + body.size());
    if (!data.is_object())
        throw std::runtime_error("The archive's answer is not a JSON object");
    const Json& response = optionalObject(data, "response");
    const auto docs = response.find("docs");
    if (docs == response.end() || docs->is_null())
        return std::nullopt;
    if (!docs->is_array())
        wrongType("docs");
    if (docs->empty())
        return std::nullopt;
    const Json& doc = docs->front();
    if (!doc.is_object())
        wrongType("docs");
    const std::optional<QString> identifier = optionalText(doc, "identifier");
    if (!identifier)
        return std::nullopt;

    AudioResource resource = baseResource(bookId, AudioSource::archive, now);
    resource.sourceId = *identifier;
    resource.title = optionalText(doc, "title").value_or(title);
    if (const auto language = doc.find("language"); language != doc.end()) {
        if (language->is_array())
            resource.language = language->empty() ? std::nullopt : textForm(language->front());
        else
            resource.language = textForm(*language);
    }
    if (const auto runtime = doc.find("runtime"); runtime != doc.end())
        resource.durationSeconds = parseArchiveRuntime(*runtime);
    resource.streamUrl = AudioServiceHosts::archiveItemPage(*identifier);
    resource.narrator = optionalText(doc, "creator");
    return resource;
}

std::optional<int> AudiobookParsers::parseArchiveRuntime(const Json& value)
{
    if (!value.is_string())
        return std::nullopt;
    const QStringList pieces = QString::fromStdString(value.get<std::string>()).split(':');
    if (pieces.size() != 3 && pieces.size() != 2)
        return std::nullopt;
    return piecesInSeconds(pieces);
}

} // namespace vellumora
