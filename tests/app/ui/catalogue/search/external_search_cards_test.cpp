// What the online search's cards and source chips draw from the records: language labels, the
// summary cut, the borrowed cover of an edition without one, the catalogue badges, the flat
// card's fallbacks, and which sources are offered.

#include "ui/catalogue/search/external_search_cards.h"
#include "ui/catalogue/search/external_search_sources.h"

#include <gtest/gtest.h>

using namespace vellumora;
using namespace vellumora::external_search;
using nlohmann::ordered_json;

namespace {

// Flattens the option maps to their values, so that a whole list can be compared at once. The
// option for all sources has a null value, which is written as "all" here.
QStringList values(const QVariantList& options)
{
    QStringList out;
    for (const QVariant& o : options) {
        const QVariant v = o.toMap().value("value");
        out << (v.isNull() ? QStringLiteral("all") : v.toString());
    }
    return out;
}

TEST(ExternalSearchCards, LanguageLabels)
{
    // "dut", "german" and "chi" need a real mapping, as their first two letters would give DU, GE
    // and CH. "sv" is only put in capitals, and "pt-BR" loses its region.
    const std::pair<const char*, const char*> cases[] = {
        {"eng", "EN"}, {"English", "EN"}, {"dut", "NL"}, {"german", "DE"}, {"chi", "ZH"},
        {"fra", "FR"}, {"sv", "SV"},      {"x", "X"},    {"", ""},         {"pt-BR", "PT"},
    };
    for (const auto& [language, label] : cases)
        EXPECT_EQ(languageLabel(QString::fromUtf8(language)), QString::fromUtf8(label)) << language;
}

TEST(ExternalSearchCards, SummaryIsCutAtALateWordBreak)
{
    const QString exact(120, 'a');
    // The limit is 120 characters: a text of exactly that length stays whole, and one more
    // character brings the cut. The dots come on top, so a cut text can be 123 long.
    EXPECT_EQ(truncateSummary(exact), exact);
    EXPECT_EQ(truncateSummary(QString(121, 'a')), QString(120, 'a') + "...");
    // A break before 70 % of the limit is ignored; a later one is used.
    QString early = QString(121, 'a');
    // 70 % of 120 is 84, so the space at 40 comes too early and the text is cut in the middle of
    // the word at 120.
    early[40] = ' ';
    EXPECT_EQ(truncateSummary(early), early.left(120) + "...");
    QString late = QString(130, 'a');
    // The space at 100 lies between 84 and 120, so the cut falls there and the space itself is
    // dropped.
    late[100] = ' ';
    EXPECT_EQ(truncateSummary(late), late.left(100) + "...");
}

TEST(ExternalSearchCards, EditionWithoutCoverBorrowsTheClosestOne)
{
    // Leaves out the key for an empty argument, so that the records look like ones whose source
    // never sent the field.
    const auto edition = [](const char* cover, const char* language, const char* publisher) {
        QVariantMap e;
        if (*cover)
            e["cover_url"] = QString::fromLatin1(cover);
        if (*language)
            e["language"] = QString::fromLatin1(language);
        if (*publisher)
            e["publisher"] = QString::fromLatin1(publisher);
        return e;
    };
    // The edition that needs a cover. Languages are compared by meaning and publishers without
    // regard to case, so "fr" and "french" both match "fre", and "GALLIMARD" matches "Gallimard".
    const QVariantMap own = edition("", "fre", "Gallimard");
    struct Case
    {
        QVariantList others;
        const char* expected;
    };
    // The expected value is the cover_url of the winner. In the last case the other edition
    // matches on both counts but has no cover to lend, so nothing is returned.
    const Case cases[] = {
        // language and publisher (15) > language (10) > publisher (5) > any (0)
        {{edition("any", "", ""), edition("pub", "de", "gallimard"), edition("lang", "fr", ""),
          edition("both", "french", "GALLIMARD")},
         "both"},
        {{edition("any", "", ""), edition("pub", "", "Gallimard"), edition("lang", "fr", "")},
         "lang"},
        {{edition("any", "en", ""), edition("pub", "", "Gallimard")}, "pub"},
        // equal scores: the first in the list
        {{edition("first", "en", ""), edition("second", "", "Folio")}, "first"},
        {{edition("", "fr", "Gallimard")}, nullptr},
    };
    for (const Case& c : cases) {
        // The edition in need goes first, as fallbackCover is asked about index 0.
        QVariantList editions{own};
        editions.append(c.others);
        const auto cover = fallbackCover(editions, 0);
        if (c.expected)
            EXPECT_EQ(cover, QString::fromLatin1(c.expected));
        else
            EXPECT_FALSE(cover.has_value());
    }
    // Without a language of its own an edition never gains the language points.
    const QVariantList noLanguage{edition("", "", ""), edition("a", "", "x"), edition("b", "", "")};
    EXPECT_EQ(fallbackCover(noLanguage, 0), QStringLiteral("a"));
}

TEST(ExternalSearchCards, SourceBadgesAndFlatCardFallbacks)
{
    const std::pair<const char*, const char*> badges[] = {
        {"Inventaire", "INV"},  {"inventaire", "OL"},   {"BnF", "BNF"},
        {"Google Books", "GB"}, {"Open Library", "OL"}, {"", "OL"},
    };
    for (const auto& [source, label] : badges)
        EXPECT_EQ(sourceBadge(QString::fromLatin1(source)).label, QString::fromLatin1(label))
            << source;

    // The two texts passed here stand in for a missing title and a missing author.
    const auto card = [](const QVariantMap& item) {
        return resultCard(item, "Titre inconnu", "Auteur inconnu");
    };
    // With no fields at all, the card is built from the fallbacks: the author is put in capitals
    // and the tile's letter is taken from the fallback title. A missing source still gives the OL
    // badge, unlike a work card's page, which then has none.
    const QVariantMap bare = card({});
    EXPECT_EQ(bare["title"], "Titre inconnu");
    EXPECT_EQ(bare["author"], "AUTEUR INCONNU");
    EXPECT_EQ(bare["letter"], "T");
    EXPECT_EQ(bare["meta"], "");
    EXPECT_EQ(bare["badge"], "OL");
    // The bullet is set only between two parts, so a year without a publisher stands alone.
    EXPECT_EQ(card({{"publication_year", 1965}})["meta"], "1965");
    EXPECT_EQ(card({{"publication_year", 1965}, {"publisher", "Chilton"}})["meta"],
              "1965 • Chilton");
    // The flat card puts the stored code in capitals as it is and does not map it: "fre" gives
    // FRE, where a work card's page would show a two-letter label.
    EXPECT_EQ(card({{"language", "fre"}})["language"], "FRE");
    // The same title gives the same colours.
    EXPECT_EQ(coverTileColor("Dune"), coverTileColor("Dune"));
    EXPECT_EQ(titleHashColor("Dune"), titleHashColor("Dune"));
    EXPECT_EQ(coverTileColor(""), QColor(0x9E, 0x9E, 0x9E));
}

TEST(ExternalSearchCards, WorkCardPages)
{
    // The first edition has a cover and the second has none, so the second page shows what is
    // borrowed and what is left empty. The year is a double, as a JSON number may be, and must be
    // shown without decimals.
    const QVariantMap work{{"title", "Dune"},
                           {"author", "Frank Herbert"},
                           {"editions", QVariantList{QVariantMap{{"cover_url", "c1"},
                                                                 {"language", "eng"},
                                                                 {"isbn", ""},
                                                                 {"source", "Google Books"},
                                                                 {"publication_year", 1965.0}},
                                                     QVariantMap{{"language", "en"},
                                                                 {"summary", QString(200, 's')}}}}};
    const QVariantMap card = workCard(work);
    const QVariantList pages = card["editions"].toList();
    ASSERT_EQ(pages.size(), 2);
    const QVariantMap first = pages[0].toMap();
    EXPECT_EQ(first["year"], "1965");
    EXPECT_EQ(first["language"], "EN");
    EXPECT_EQ(first["hasIsbn"], true); // an empty ISBN still shows its chip here
    EXPECT_EQ(first["badge"], "GB");
    const QVariantMap second = pages[1].toMap();
    EXPECT_EQ(second["coverUrl"], "c1"); // borrowed from the first edition
    // No source at all gives no badge here, while the flat card would fall back to OL.
    EXPECT_EQ(second["badge"], "");
    EXPECT_EQ(second["hasIsbn"], false);
    EXPECT_TRUE(second["summary"].toString().endsWith("..."));
    EXPECT_EQ(card["letter"], "D");
}

TEST(ExternalSearchSources, OptionsFollowTheStoredChoice)
{
    // The flag decides only whether bnf is offered by default.
    EXPECT_EQ(values(sourceOptions(SearchSourceChoice::defaults(false), "All")),
              QStringList({"all", "inventaire", "openlibrary"}));
    EXPECT_EQ(values(sourceOptions(SearchSourceChoice::defaults(true), "All")),
              QStringList({"all", "inventaire", "openlibrary", "bnf"}));

    protocol::CoreSearchSettings core;
    // Only the sources named here change: inventaire goes and google_books comes, while
    // openlibrary keeps its default.
    core.enabledSources = {{"google_books", true}, {"inventaire", false}};
    core.apiKeysStored = {{"google_books", false}};
    SearchSourceChoice fromCore = SearchSourceChoice::defaults(false);
    fromCore.apply(core);
    EXPECT_EQ(values(sourceOptions(fromCore, "All")),
              QStringList({"all", "openlibrary", "google_books"}));
    // Whether a source is offered and whether its key is stored are separate: google_books is in
    // the list above although no key is there yet.
    EXPECT_FALSE(fromCore.googleKeyPresent);
    core.apiKeysStored = {{"google_books", true}};
    fromCore.apply(core);
    EXPECT_TRUE(fromCore.googleKeyPresent);

    struct Case
    {
        const char* body;
        QStringList expected;
        bool key;
    };
    // A preference switches a source on only if it is really true, so the text "yes" turns
    // openlibrary off, while a source not mentioned keeps its default. A module name needs only to
    // contain "enable_google_books" to switch Google Books on, as "x_enable_google_books" does,
    // but a preference of false wins over the module.
    const Case cases[] = {
        {R"({})", {"all", "inventaire", "openlibrary"}, false},
        {R"({"config": {"fallback_preferences": {"openlibrary": "yes", "bnf": true}}})",
         {"all", "inventaire", "bnf"},
         false},
        {R"({"config": {"enabled_modules": ["x_enable_google_books"],
                        "api_keys": {"google_books": "abc"}}})",
         {"all", "inventaire", "openlibrary", "google_books"},
         true},
        {R"({"config": {"fallback_preferences": {"google_books": false},
                        "enabled_modules": ["enable_google_books"], "api_keys": {"google_books": ""}}})",
         {"all", "inventaire", "openlibrary"},
         false},
        // What this core reports: that a key is stored, never the key.
        {R"({"config": {"fallback_preferences": {"google_books": true},
                        "api_keys": {"google_books": true}}})",
         {"all", "inventaire", "openlibrary", "google_books"},
         true},
        {R"({"config": {"api_keys": {"google_books": false}}})",
         {"all", "inventaire", "openlibrary"},
         false},
    };
    for (const Case& c : cases) {
        // Each case starts from new defaults, as applying a status changes only what it mentions
        // and would otherwise carry over to the next case.
        SearchSourceChoice choice = SearchSourceChoice::defaults(false);
        choice.applyUserStatus(ordered_json::parse(c.body));
        EXPECT_EQ(values(sourceOptions(choice, "All")), c.expected) << c.body;
        EXPECT_EQ(choice.googleKeyPresent, c.key) << c.body;
    }
}

} // namespace
