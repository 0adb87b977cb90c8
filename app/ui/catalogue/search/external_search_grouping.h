#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

namespace vellumora::external_search {

// The languages the edition scoring favours for a language filter: no filter gives the user's
// reading languages, "*" (all languages) none, any other value that one tag.
QStringList languageListForFilter(const std::optional<QString>& filter,
                                  const QStringList& userLanguages);

// Whether two language texts name one language: "en-US" and "en", "fr" and "French", "fre" and
// "français". Empty texts match nothing.
bool languagesMatch(const QString& a, const QString& b);

// Lower case, only ASCII word characters and single spaces kept, trimmed.
QString normalizeTitle(const QString& title);
// The surname of "First Last" or "Last, First", lower-cased.
QString normalizeAuthorForGrouping(const QString& author);
// Digits and X only; an ISBN-10 and its 978 ISBN-13 give the same nine characters.
QString normalizeIsbn(const QString& isbn);
// How well an edition suits the reader: language, cover, ISBN, publisher and source.
int editionScore(const QVariantMap& edition, const QStringList& languages);

// Groups the flat result list of the online search into works: one title by one author, near
// variants of a title by one author merged, editions best first with duplicate records removed,
// works most relevant first. Each work is a map with "work_id", "title", "author" (null when
// unknown) and "editions" (the same item maps as in the input). Gives nothing when an edition
// holds a publication year that is not a whole number and ordering needs it.
std::optional<QVariantList> groupResultsByWork(const QVariantList& items,
                                               const QStringList& languages);

} // namespace vellumora::external_search
