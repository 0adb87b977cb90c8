/*
 * Picks the text or the edition for a language out of maps kept in file order. Titles and
 * descriptions fall back through other codes to the first text, editions to the entry's own ISBN.
 * The lookups share find(), which compares codes exactly, so "fr-CA" does not match "fr".
 */
#include "services/import_export/curated_list.h"

namespace vellumora {

namespace {

// The pointer leads into `texts` and is valid while that map lives unchanged. A code listed twice
// gives its first text.
const QString* find(const LanguageMap& texts, const QString& language)
{
    for (const auto& [code, text] : texts)
        if (code == language)
            return &text;
    return nullptr;
}

} // namespace

QString CuratedBook::isbnFor(const QString& language) const
{
    if (const QString* alternative = find(altEditions, language))
        return *alternative;
    return isbn;
}

std::optional<QString> CuratedBook::titleFromNote() const
{
    if (!note)
        return std::nullopt;
    // "Dune - a classic" has the dash at 4 and gives "Dune"; " - a classic" has it at 0 and stays
    // whole.
    const qsizetype dash = note->indexOf(QStringLiteral(" - "));
    if (dash > 0)
        return note->left(dash).trimmed();
    return *note;
}

std::optional<QString> CuratedList::resolve(const LanguageMap& texts, const QString& language)
{
    // For {"de": "A", "fr": "B"} and the language "es" no code matches, and "A" is returned below.
    for (const QString& code : {language, QStringLiteral("en"), QStringLiteral("default")})
        if (const QString* text = find(texts, code))
            return *text;
    if (texts.isEmpty())
        return std::nullopt;
    return texts.first().second;
}

QString CuratedList::getTitle(const QString& language) const
{
    std::optional<QString> resolved = resolve(title, language);
    if (!resolved)
        throw ListFormatError(QStringLiteral("The list has no title"));
    return *resolved;
}

std::optional<QString> CuratedList::getDescription(const QString& language) const
{
    return resolve(description, language);
}

QString CuratedCategory::getTitle(const QString& language) const
{
    for (const QString& code : {language, QStringLiteral("en")})
        if (const QString* text = find(title, code))
            return *text;
    return title.isEmpty() ? QString() : title.first().second;
}

} // namespace vellumora
