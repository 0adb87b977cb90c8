/*
 * Turns the raw fields of a catalogue record into what a view draws: a short badge with its
 * colour, a letter tile and a two-letter language label. The functions keep no state; they share
 * one constant spelling table, which is read either in full or only over its first entries. tileOf
 * gathers badge, tile and cover address into one map, while sortedEditions ranks editions by which
 * of their fields are filled.
 */
#include "ui/catalogue/search/edition_style.h"

#include "ui/catalogue/forms/edit_book_values.h"

#include <QHash>

#include <algorithm>
#include <random>
#include <tuple>

namespace vellumora::edition_style {

using EditBookValues::jsonText;

namespace {

struct Spelling
{
    const char* spelling;
    const char* label;
};

// Shared by both lists: the picker's stops after the Portuguese entries.
constexpr Spelling kLanguages[] = {
    {"fr", "FR"},
    {"fre", "FR"},
    {"fra", "FR"},
    {"en", "EN"},
    {"eng", "EN"},
    {"es", "ES"},
    {"spa", "ES"},
    {"de", "DE"},
    {"ger", "DE"},
    {"deu", "DE"},
    {"it", "IT"},
    {"ita", "IT"},
    {"pt", "PT"},
    {"por", "PT"},
    // The longer list only.
    {"french", "FR"},
    {"english", "EN"},
    {"spanish", "ES"},
    {"german", "DE"},
    {"italian", "IT"},
    {"portuguese", "PT"},
    {"nl", "NL"},
    {"dut", "NL"},
    {"nld", "NL"},
    {"dutch", "NL"},
    {"ru", "RU"},
    {"rus", "RU"},
    {"russian", "RU"},
    {"ja", "JA"},
    {"jpn", "JA"},
    {"japanese", "JA"},
    {"zh", "ZH"},
    {"chi", "ZH"},
    {"zho", "ZH"},
    {"chinese", "ZH"},
};
// Counts the rows from fr to por. Adding or removing a row in that first part must change this
// number too.
constexpr std::size_t kShortList = 14;

// Compares in lower case against the first rows only, then falls back to the first two letters.
// "dutch" gives NL with the full table but DU with the short one, whose rows end before it.
QString labelFrom(const QString& language, std::size_t entries)
{
    if (language.isEmpty())
        return {};
    const QString lower = language.toLower();
    for (std::size_t i = 0; i < entries; ++i)
        if (lower == QLatin1String(kLanguages[i].spelling))
            return QString::fromLatin1(kLanguages[i].label);
    return lower.toUpper().left(2);
}

} // namespace

// The first match wins, and a text that matches no test, the empty one included, ends as OL.
QString sourceLabel(const QString& source)
{
    if (source.contains(QLatin1String("Inventaire")))
        return QStringLiteral("INV");
    if (source.toLower().contains(QLatin1String("bnf")))
        return QStringLiteral("BNF");
    if (source.contains(QLatin1String("Google")))
        return QStringLiteral("GB");
    return QStringLiteral("OL");
}

// Goes through the label rather than the source text, so badge text and colour cannot disagree.
QColor sourceColor(const QString& source)
{
    const QString label = sourceLabel(source);
    if (label == QLatin1String("INV"))
        return QColor(0xFF4CAF50); // green, as the cover picker's badges
    if (label == QLatin1String("BNF"))
        return QColor(0xFFFF9800); // orange
    if (label == QLatin1String("GB"))
        return QColor(0xFFF44336); // red
    return QColor(0xFF2196F3);     // blue
}

QColor coverColor(const QString& title)
{
    if (title.isEmpty())
        return QColor(0xFF9E9E9E);
    // A fixed seed of the hash keeps a title's colour across calls and runs.
    std::minstd_rand draw(static_cast<std::uint_fast32_t>(qHash(title, 0)));
    // Channels stop at 199 of 255, which keeps a tile away from white.
    std::uniform_int_distribution<int> channel(0, 199);
    // Drawn in separate statements because the order in which call arguments are evaluated is not
    // fixed, and swapped draws would change the colour.
    const int red = channel(draw);
    const int green = channel(draw);
    const int blue = channel(draw);
    return QColor(red, green, blue);
}

QString coverLetter(const QString& title)
{
    return title.isEmpty() ? QString() : title.left(1).toUpper();
}

QString languageLabel(const QString& language)
{
    return labelFrom(language, std::size(kLanguages));
}

QString shortLanguageLabel(const QString& language)
{
    return labelFrom(language, kShortList);
}

// Numbers and booleans count as held, even 0 and false; a value that is not an object holds
// nothing.
bool has(const nlohmann::ordered_json& item, const char* key)
{
    if (!item.is_object())
        return false;
    const auto it = item.find(key);
    return it != item.end() && !it->is_null() &&
           !(it->is_string() && it->get_ref<const std::string&>().empty());
}

QList<nlohmann::ordered_json> sortedEditions(QList<nlohmann::ordered_json> editions)
{
    // Each test in turn decides between two editions; false sorts first.
    const auto rank = [](const nlohmann::ordered_json& e) {
        const bool cover = has(e, "cover_url");
        const bool publisher = has(e, "publisher");
        // Cover with publisher starts (false, false, false), cover alone (true, false, true),
        // publisher alone (true, true, false); the ISBN decides only between editions equal in all
        // three.
        return std::make_tuple(!(cover && publisher), !cover, !publisher, !has(e, "isbn"));
    };
    std::stable_sort(editions.begin(), editions.end(),
                     [&](const auto& a, const auto& b) { return rank(a) < rank(b); });
    return editions;
}

QVariantMap tileOf(const nlohmann::ordered_json& item, const QString& title)
{
    // Asks only that the key is there and not null. The view needs this flag because sourceLabel
    // answers OL even for an empty source.
    const bool hasSource = item.is_object() && item.contains("source") && !item["source"].is_null();
    const QString source = jsonText(item, "source");
    return {{QStringLiteral("sourceLabel"), sourceLabel(source)},
            {QStringLiteral("sourceColor"), sourceColor(source)},
            {QStringLiteral("hasSource"), hasSource},
            {QStringLiteral("tileColor"), coverColor(title)},
            {QStringLiteral("letter"), coverLetter(title)},
            {QStringLiteral("coverUrl"), jsonText(item, "cover_url")}};
}

} // namespace vellumora::edition_style
