#pragma once

#include <QColor>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

namespace vellumora::external_search {

// The badge of the catalogue that supplied a record: "INV", "BNF", "GB" or "OL" and its colour.
struct SourceBadge
{
    QString label;
    QColor color;
};
SourceBadge sourceBadge(const QString& source);

// The letter tile behind a cover: the same title gives the same colour within a run; an empty
// title gives grey.
QColor coverTileColor(const QString& title);
// The ground of a flat result whose cover failed: the low 24 bits of the title's hash.
QColor titleHashColor(const QString& title);

// "FR", "EN" … for the language codes and names catalogues use; otherwise the first two letters
// upper-cased; "" for no language.
QString languageLabel(const QString& language);
// At most 120 characters, cut at a late word break, with "..." when shortened.
QString truncateSummary(const QString& summary);
// For an edition without a cover: the cover of another edition of the work, preferring the same
// language, then the same publisher, then the first one with a cover.
std::optional<QString> fallbackCover(const QVariantList& editions, qsizetype index);

// What the cards draw, worked out once per search:
//   work:    {title, author, tileColor, letter, editions: [{coverUrl, badge, badgeColor,
//             publisher, year, language, hasIsbn, summary}]}
//   result:  {title, author, coverUrl, letter, errorColor, coverLabel, meta, badge, badgeColor,
//             language}; `unknownTitle` and `unknownAuthor` stand in for a missing title or author
QVariantMap workCard(const QVariantMap& work);
QVariantMap resultCard(const QVariantMap& item, const QString& unknownTitle,
                       const QString& unknownAuthor);

} // namespace vellumora::external_search
