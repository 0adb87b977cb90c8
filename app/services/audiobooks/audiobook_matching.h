#pragma once

#include <QString>

#include <optional>

namespace vellumora {

// The text rules of the audiobook search: how titles are compared with what the services hold and
// how the queries are written. Pure functions; lengths count UTF-16 code units.
class AudiobookMatching
{
public:
    // Replaces the accented letters of a fixed table of 62 pairs (not a Unicode decomposition: a
    // letter outside the table stays as it is).
    static QString removeDiacritics(const QString& text);
    // Lower case, table diacritics removed, one leading article dropped ("the", "a", "an", "le",
    // "la", "les", "un", "une", "des", "l'", the first that matches, with any white space after
    // it), everything but ASCII letters, digits, "_" and white space turned into spaces, white
    // space runs collapsed and the ends trimmed.
    static QString normalizeForComparison(const QString& text);
    // The title sent to the catalogue: one leading article followed by white space dropped, then
    // trimmed; case and accents stay.
    static QString normalizeTitle(const QString& title);
    // The last piece of the author split on single spaces ("" when the author ends with a space).
    static QString extractLastName(const QString& author);
    // Whether a candidate title (normalised) names the query (normalised).
    static bool isTitleMatch(const QString& query, const QString& candidate);

    // A two-letter language code as the catalogue names languages ("fr" → "french"); other
    // values lower-cased as they are.
    static QString catalogueLanguageName(const QString& language);
    // A language code as the archive names languages ("fr" → "French"); other values unchanged.
    static QString archiveLanguageName(const QString& language);
    // The text with the archive's query syntax characters escaped, so that a title or an author
    // stays one term.
    static QString escapeArchiveQuery(const QString& text);
};

} // namespace vellumora
