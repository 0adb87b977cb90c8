#pragma once

#include "models/books/audio_resource.h"

#include <nlohmann/json.hpp>

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

namespace vellumora {

// Reads what the three audiobook services answer. Pure functions: a field of another type than
// the one read throws std::runtime_error; a missing list or no matching entry gives nothing.
class AudiobookParsers
{
public:
    using Json = nlohmann::ordered_json;

    // The catalogue's first book whose language fits and whose title matches the title searched
    // for, as a resource without chapters (its `rssUrl` says where they are). A body that is not
    // a JSON object gives nothing.
    static std::optional<AudioResource>
    parseLibriVoxResponse(const QByteArray& body, std::int64_t bookId, const QString& title,
                          const std::optional<QString>& language, const QDateTime& now);
    // An integer as it is, a text that reads as an integer, anything else nothing.
    static std::optional<int> parseLibriVoxDuration(const Json& value);

    // The chapters of a catalogue feed: every item with an audio address, numbered from 0 in
    // document order. Throws std::runtime_error when the feed is not well-formed XML.
    static QList<AudioChapter> parseChapterFeed(const QByteArray& feed);
    // "h:m:s" or "m:s" in seconds (pieces that are no integers count 0); anything else 0.
    static int parseFeedDuration(const QString& text);

    // The French site's post for a title: the first matching post with audio, else the first
    // matching post; none: nullptr.
    static const Json* findBestLitteratureMatch(const Json& posts, const QString& title);
    // The resource of a French site post.
    static AudioResource litteratureResource(const Json& post, std::int64_t bookId,
                                             const QString& title, const QDateTime& now);
    // Milliseconds (an integer, or a text that reads as one) in whole seconds.
    static std::optional<int> parseDurationMs(const Json& value);

    // The archive's first document as a resource (no title check). Throws when the body is not
    // a JSON object.
    static std::optional<AudioResource> parseArchiveResponse(const QByteArray& body,
                                                             std::int64_t bookId,
                                                             const QString& title,
                                                             const QDateTime& now);
    // "h:m:s" or "m:s" in seconds; any other value nothing.
    static std::optional<int> parseArchiveRuntime(const Json& value);
};

} // namespace vellumora
