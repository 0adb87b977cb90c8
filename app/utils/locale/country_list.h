#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace vellumora {

// One country as the pickers show it: its ISO 3166 alpha-2 code, its name in an interface
// language, its flag (the code's two regional indicator symbols) and the name as searched.
struct Country
{
    QString code;
    QString name;
    QString flag;
    QString searchText;
};

// The countries of the world with their names in an interface language, from ICU's locale data
// (QLocale knows only English names or each country's own). Lists are built once per language,
// sorted by that language's collation; any thread may ask.
class CountryList
{
public:
    // Listed first in the picker, in this order.
    static const QStringList& favourites();

    // Every country, sorted by its name in `language` ("fr", "pt-BR").
    static const std::vector<Country>& all(const QString& language);
    // The country of that code (any case); none when the list does not have it.
    static std::optional<Country> find(const QString& code, const QString& language);

    // The pair of regional indicator symbols of a two-letter code; empty for anything else.
    static QString flagOf(const QString& code);
    // Lower case without accents, as names and typed text are compared.
    static QString searchForm(const QString& text);
    // Whether a typed text finds the country (by its name, or by its code typed whole).
    static bool matches(const Country& country, const QString& searchedForm);
};

} // namespace vellumora
