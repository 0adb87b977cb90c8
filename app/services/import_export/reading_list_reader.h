#pragma once

#include "services/import_export/curated_list.h"

#include <QString>
#include <QVariantMap>

#include <optional>

namespace vellumora {

// Reads reading lists written in YAML: shared lists (files and pasted text) and the curated lists
// of the application, which must hold every key in its stated form.
//
// Lists come from strangers, so the text is bounded before anything is built from it: at most
// 1 MiB, no anchors or aliases, no tags beyond the core schema, at most 50,000 nodes nested at
// most 64 deep, at most 5,000 books, and every text within the limits the core stores texts to
// (protocol/text_limits.h: descriptions and notes are long texts). Plain scalars are typed by the
// YAML 1.2 core schema (an unquoted 9782070368228 is an integer, `yes` is a text); quoted ones are
// texts.
class ReadingListReader
{
public:
    enum class Strictness { Shared, Curated };

    static constexpr qint64 kMaxBytes = 1024 * 1024;
    static constexpr int kMaxNodes = 50000;
    static constexpr int kMaxDepth = 64;
    static constexpr int kMaxBooks = 5000;

    // None when the text can be imported: a map with the keys `title` and `books`. Otherwise the
    // message: "YAML parsing error: …", "Invalid YAML format", 'Missing "title" field',
    // 'Missing "books" list', or the limit the text goes over.
    static std::optional<QString> validate(const QString& text);

    // {"title", "description", "bookCount", "contributor"} with the texts resolved for
    // `language`; {"title": "Error previewing file"} when it cannot be built.
    static QVariantMap preview(const QString& text, const QString& language);

    // The list, or ListFormatError ("Invalid YAML structure", "Invalid book format: …", a value
    // of a wrong form, a limit).
    static CuratedList parse(const QString& text, Strictness strictness = Strictness::Shared);

    // The categories index of the curated lists: a map whose `categories` is a list of category
    // maps (`id` a text, `title` a non-empty map of language codes to texts, `icon` a text or
    // absent, `lists` a list of ids). Any other form raises ListFormatError.
    static QList<CuratedCategory> parseCategories(const QString& text);
};

} // namespace vellumora
