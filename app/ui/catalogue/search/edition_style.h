#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <nlohmann/json.hpp>

namespace vellumora::edition_style {

// How an online search result looks wherever it is shown (the add form's title completion, the
// edition picker, the work cards): its catalogue's badge, the letter tile behind a cover that may
// never load, and its language.

// "INV", "BNF", "GB" or "OL": Inventaire and Google are matched case-sensitively, BnF in any case.
QString sourceLabel(const QString& source);
QColor sourceColor(const QString& source);
// Grey for no title; otherwise a colour of its own to every title, the same on every call.
QColor coverColor(const QString& title);
// The title's first character in upper case, "" for no title.
QString coverLetter(const QString& title);
// Two capitals for a language code or name: the known spellings of the common languages, else
// the first two letters upper-cased; "" for none.
QString languageLabel(const QString& language);
// The same with the edition picker's shorter list (fr, en, es, de, it and pt only).
QString shortLanguageLabel(const QString& language);

// Whether `key` holds something other than null or the empty text.
bool has(const nlohmann::ordered_json& item, const char* key);
// Editions best shown first: cover and publisher, then cover, publisher, ISBN. Ties keep their
// order; the given list is left alone.
QList<nlohmann::ordered_json> sortedEditions(QList<nlohmann::ordered_json> editions);

// The badge and tile of a result for a view: {sourceLabel, sourceColor, hasSource, tileColor,
// letter, coverUrl}.
QVariantMap tileOf(const nlohmann::ordered_json& item, const QString& title);

} // namespace vellumora::edition_style
