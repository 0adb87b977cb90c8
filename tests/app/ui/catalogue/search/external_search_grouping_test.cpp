/*
 * Tests how a flat list of search results becomes works with editions. Results with the same title
 * and author key form a work, works of one author with similar titles merge, duplicate editions
 * are reduced to the better record, and editions and works are sorted best first. The first tests
 * take these steps one by one, with the helpers that make keys and scores; the later ones check
 * the order of the whole result and the one case where grouping gives no result.
 */
#include "ui/catalogue/search/external_search_grouping.h"

#include <gtest/gtest.h>

using namespace vellumora;
using namespace vellumora::external_search;

namespace {

// Builds one search result. A null author leaves the key out altogether, which differs from an
// author that is there but blank.
QVariantMap item(const QString& title, const QString& author, QVariantMap extra = {})
{
    extra.insert(QStringLiteral("title"), title);
    if (!author.isNull())
        extra.insert(QStringLiteral("author"), author);
    return extra;
}

// For input that must group: a failed grouping is reported here and gives an empty list. The test
// that expects a failure calls groupResultsByWork itself.
QVariantList group(const QVariantList& items, const QStringList& languages = {})
{
    const auto works = groupResultsByWork(items, languages);
    EXPECT_TRUE(works.has_value());
    return works.value_or(QVariantList{});
}

// An id is the title key and the author key joined by "|", so comparing ids shows both the
// grouping and which work gave its name.
QStringList workIds(const QVariantList& works)
{
    QStringList ids;
    for (const QVariant& w : works)
        ids << w.toMap().value("work_id").toString();
    return ids;
}

QStringList editionField(const QVariant& work, const char* key)
{
    QStringList out;
    for (const QVariant& e : work.toMap().value("editions").toList())
        out << e.toMap().value(key).toString();
    return out;
}

TEST(ExternalSearchGroupingTest, KeysNormaliseTitlesAndAuthors)
{
    struct Case
    {
        QString in;
        QString title;
        QString author;
    };
    // The title key keeps only plain Latin letters and single spaces in these cases, so "L'Été"
    // shrinks to "lt" and a Cyrillic title to nothing. The author key is the last word, or the
    // part before a comma, and keeps accents, other scripts and punctuation, as in "orchard!".
    for (const Case& c : {
             Case{"Mara Quill", "mara quill", "quill"},
             Case{"  Quill, Mara ", "quill mara", "quill"},
             Case{"The  Glass\tOrchard!", "the glass orchard", "orchard!"},
             Case{"L'Été", "lt", "l'été"},
             Case{"Война и мир", "", "мир"},
             Case{"", "", ""},
         }) {
        SCOPED_TRACE(c.in.toStdString());
        EXPECT_EQ(normalizeTitle(c.in), c.title);
        EXPECT_EQ(normalizeAuthorForGrouping(c.in), c.author);
    }
}

TEST(ExternalSearchGroupingTest, OneTitleByOneAuthorFormsOneWork)
{
    struct Case
    {
        const char* name;
        QVariantList items;
        QStringList ids;
    };
    const QString none;
    // Two titles in other scripts both have an empty title key, so under one author they share the
    // id "|толстой" and become one work. Without an author the second title contains the first and
    // still stays apart, since similar titles are compared only for a known author.
    for (const Case& c : {
             Case{"author written both ways",
                  {item("Salt Roads", "Mara Quill"), item("Salt Roads", "quill, mara")},
                  {"salt roads|quill"}},
             Case{"case and punctuation",
                  {item("The Salt-Roads!", "M. Quill"), item("the saltroads", "Mara Quill")},
                  {"the saltroads|quill"}},
             Case{"non-Latin titles of one author",
                  {item("Война и мир", "Лев Толстой"), item("戦争と平和", "Лев Толстой")},
                  {"|толстой"}},
             Case{"no author never merges",
                  {item("Salt Roads", none), item("Salt Roads Again", none)},
                  {"salt roads|", "salt roads again|"}},
             Case{"different authors stay apart",
                  {item("Salt Roads", "Mara Quill"), item("Salt Roads", "Ivo Quill-Bane")},
                  {"salt roads|quill", "salt roads|quill-bane"}},
         }) {
        SCOPED_TRACE(c.name);
        const QVariantList works = group(c.items);
        EXPECT_EQ(workIds(works), c.ids);
    }
    // The work shows title and author as the result spelled them; the normalised forms are only in
    // the id.
    const QVariantMap work = group({item("Salt Roads", "Mara Quill")}).first().toMap();
    EXPECT_EQ(work.value("title").toString(), "Salt Roads");
    EXPECT_EQ(work.value("author").toString(), "Mara Quill");
    const QVariantMap anonymous = group({item("Salt Roads", "")}).first().toMap();
    // A blank author is turned into null and not passed on as an empty text.
    EXPECT_TRUE(anonymous.value("author").isNull());
}

TEST(ExternalSearchGroupingTest, VariantTitlesOfOneAuthorMerge)
{
    struct Case
    {
        const char* name;
        QStringList titles;
        QStringList ids;
    };
    // Titles are compared word by word. Words of nearly the same letters match: "lanterns" and
    // "lanternz" agree in 7 of 8 places (0.88), but "abcdef" and "abcdz" only in 4 of 6 (0.67),
    // which is too few. Short words do not count, so "Up" and "Up In" have nothing to match on. No
    // scores are set, so the first work keeps its id.
    for (const Case& c : {
             Case{"shorter title inside the longer",
                  {"Salt Roads", "The Salt Roads of Evening"},
                  {"salt roads|quill"}},
             Case{"one word found in a longer title",
                  {"Harbour", "Harbour Lights"},
                  {"harbour|quill"}},
             Case{"last letter differs: 7 of 8", {"Lanterns", "Lanternz"}, {"lanterns|quill"}},
             Case{"4 of 6 positions is no match",
                  {"abcdef", "abcdz"},
                  {"abcdef|quill", "abcdz|quill"}},
             Case{"only short words never merge", {"Up", "Up In"}, {"up|quill", "up in|quill"}},
             Case{"words that differ",
                  {"Salt Roads", "Iron Harbour"},
                  {"salt roads|quill", "iron harbour|quill"}},
         }) {
        SCOPED_TRACE(c.name);
        QVariantList items;
        for (const QString& t : c.titles)
            items << item(t, "Mara Quill");
        EXPECT_EQ(workIds(group(items)), c.ids);
    }
}

TEST(ExternalSearchGroupingTest, MoreRelevantWorkAbsorbsAndLeavesThePass)
{
    const auto scored = [](const QString& title, double score) {
        return item(title, "Mara Quill", {{"relevance_score", score}, {"isbn", title}});
    };
    // A is absorbed by B and compares no further; C is then merged in B's own pass.
    const QVariantList works =
        group({scored("Tide", 1), scored("Tide Song", 9.9), scored("Tide Song Reprise", 3)});
    ASSERT_EQ(workIds(works), QStringList{"tide song|quill"});
    EXPECT_EQ(editionField(works.first(), "title"),
              (QStringList{"Tide Song", "Tide", "Tide Song Reprise"}))
        << "equal scores keep the order editions joined in";

    // Equal scores: the earlier work absorbs; fractions and negatives count as 0.
    EXPECT_EQ(workIds(group({scored("Tide", 0.9), scored("Tide Song", -4)})),
              QStringList{"tide|quill"});
}

TEST(ExternalSearchGroupingTest, IsbnNormalisation)
{
    struct Case
    {
        QString in;
        QString out;
    };
    // Both forms of one ISBN must give the same key. 9780804429573 loses its 978 prefix and its
    // last digit, and 080442957X loses its X; the check characters differ between the forms, so
    // neither can stay. A 979 number has no ten-digit form and keeps all 13 digits, and other
    // lengths only lose their separators.
    for (const Case& c : {Case{"978-0-8044-2957-3", "080442957"}, Case{"080442957X", "080442957"},
                          Case{"979-10-90636-07-1", "9791090636071"}, Case{"12-34", "1234"},
                          Case{"isbn 0 8044 2957 x", "080442957"}}) {
        SCOPED_TRACE(c.in.toStdString());
        EXPECT_EQ(normalizeIsbn(c.in), c.out);
    }
}

TEST(ExternalSearchGroupingTest, DuplicateEditionsLeaveTheBetterRecord)
{
    struct Case
    {
        const char* name;
        QVariantMap worse;
        QVariantMap better;
        int editions;
    };
    // Two editions are the same if the ISBN key, the trimmed cover address or the look agrees; one
    // of them is enough. An ISBN as short as "12345" is no key, so publisher and year decide in
    // the third case, without regard to case or outer spaces.
    for (const Case& c : {
             Case{"ISBN-10 and its 978 ISBN-13",
                  {{"isbn", "080442957X"}, {"source", "Google"}},
                  {{"isbn", "978-0-8044-2957-3"}, {"publisher", "Harbour"}},
                  1},
             Case{"same cover, different ISBNs",
                  {{"isbn", "9791090636071"}, {"cover_url", " http://c/1.jpg "}},
                  {{"isbn", "0804429573"}, {"cover_url", "http://c/1.jpg"}, {"publisher", "H"}},
                  1},
             Case{"short ISBN and no cover: visual key only",
                  {{"isbn", "12345"},
                   {"publisher", "Harbour "},
                   {"publication_year", 1990},
                   {"source", "Google"}},
                  {{"isbn", "123456"}, {"publisher", "harbour"}, {"publication_year", 1990}},
                  1},
             Case{"same look, other year",
                  {{"publisher", "Harbour"}, {"publication_year", 1990}},
                  {{"publisher", "Harbour"}, {"publication_year", 1991}},
                  2},
         }) {
        SCOPED_TRACE(c.name);
        QVariantMap better = item("Salt Roads", "Mara Quill", c.better);
        // The tag plays no part in the comparison and only shows which record survived.
        better.insert("tag", "better");
        QVariantMap worse = item("Salt Roads", "Mara Quill", c.worse);
        worse.insert("tag", "worse");
        // The better record comes second, so it can be first in the result only by its merit. In
        // the last case both stay and have equal scores, and the later year, 1991, goes first.
        const QVariantList works = group({worse, better});
        ASSERT_EQ(works.size(), 1);
        const QStringList tags = editionField(works.first(), "tag");
        ASSERT_EQ(tags.size(), c.editions);
        EXPECT_EQ(tags.first(), "better");
    }
}

TEST(ExternalSearchGroupingTest, EditionScoreAndLanguages)
{
    struct Case
    {
        const char* name;
        QVariantMap edition;
        QStringList languages;
        int score;
    };
    const QVariantMap full{{"cover_url", "c"}, {"isbn", "i"}, {"publisher", "Harbour"}};
    // The score is a sum. The worst case adds -50 for another language, -150 for self-publishing
    // and -25 for Google, which makes -225. The Google case reaches 55 as 80 for a cover minus 25,
    // so even a blank cover address counts. A missing language neither gains nor loses, and a
    // match gives 100 wherever it stands in the list.
    for (const Case& c : {
             Case{"nothing", {}, {"en"}, 0},
             Case{"cover, ISBN, publisher without language", full, {"en"}, 110},
             Case{"matching language", {{"language", "ENG"}}, {"fr", "en"}, 100},
             Case{"other language", {{"language", "de"}}, {"en"}, -50},
             Case{"no language list", {{"language", "de"}}, {}, 0},
             Case{"self-published", {{"publisher", " Independently Published "}}, {}, -150},
             Case{"Google", {{"source", "Google"}, {"cover_url", " "}}, {}, 55},
             Case{"worst",
                  {{"language", "x"}, {"publisher", "CreateSpace"}, {"source", "Google"}},
                  {"en"},
                  -225},
         }) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(editionScore(c.edition, c.languages), c.score);
    }

    struct Match
    {
        QString a;
        QString b;
        bool same;
    };
    // Codes of two or three letters, English and native names and codes with a region all meet in
    // one language. A code such as "eo" still matches itself, but two empty languages do not
    // match.
    for (const Match& m :
         {Match{"en-US", "en", true}, Match{"pt-BR", "por", true}, Match{"FR", "French", true},
          Match{"fre", "français", true}, Match{"zh_Hant", "chi", true}, Match{"en", "fr", false},
          Match{"", "", false}, Match{"eo", "eo", true}, Match{"eo", "en", false}}) {
        SCOPED_TRACE((m.a + " " + m.b).toStdString());
        EXPECT_EQ(languagesMatch(m.a, m.b), m.same);
    }

    // No filter means the user's own languages and a single code means just that one. "*" gives an
    // empty list, which switches language scoring off.
    EXPECT_EQ(languageListForFilter(std::nullopt, {"fr", "en"}), (QStringList{"fr", "en"}));
    EXPECT_EQ(languageListForFilter(QStringLiteral("*"), {"fr"}), QStringList{});
    EXPECT_EQ(languageListForFilter(QStringLiteral("de"), {"fr"}), QStringList{"de"});
}

TEST(ExternalSearchGroupingTest, EditionsAndWorksComeBestFirst)
{
    // The four Salt Roads records differ in publisher, so none is dropped as a duplicate.
    const QVariantList works = group(
        {item("Salt Roads", "Mara Quill", {{"publication_year", 1990}, {"publisher", "P1"}}),
         item("Salt Roads", "Mara Quill", {{"publisher", "P2"}}),
         item("Salt Roads", "Mara Quill", {{"publication_year", 2004}, {"publisher", "P3"}}),
         item("Salt Roads", "Mara Quill", {{"language", "fr"}, {"publisher", "P4"}}),
         item("Iron Harbour", "Ivo Bane", {{"relevance_score", 50}, {"language", "de"}}),
         item("Deep Tides", "Ivo Bane",
              {{"relevance_score", 10}, {"isbn", "5"}, {"cover_url", "c"}, {"publisher", "P"}})},
        {"fr"});
    // Sort keys: Iron Harbour 50; Deep Tides 10 + 80 (first edition 110, no language); Salt Roads 0
    // + 80.
    EXPECT_EQ(workIds(works),
              (QStringList{"deep tides|bane", "salt roads|quill", "iron harbour|bane"}));
    // The score comes first: P4 is in the wanted language and leads without a year. The others
    // tie, so the later year goes first, and P2, which has no year, comes last.
    EXPECT_EQ(editionField(works[1], "publisher"), (QStringList{"P4", "P3", "P1", "P2"}));

    // With all languages no work gains the bonus.
    EXPECT_EQ(workIds(group({item("Iron Harbour", "Ivo Bane", {{"relevance_score", 50}}),
                             item("Deep Tides", "Ivo Bane",
                                  {{"relevance_score", 10}, {"cover_url", "c"}, {"isbn", "5"}})})),
              (QStringList{"iron harbour|bane", "deep tides|bane"}));
}

TEST(ExternalSearchGroupingTest, YearThatIsNoNumberFailsOnlyWhenItDecides)
{
    // Nothing but the year differs, so the scores tie and the years must be compared. "circa 1990"
    // cannot be, and the whole grouping returns no value.
    const QVariantList tied{item("Salt Roads", "Mara Quill", {{"publication_year", "circa 1990"}}),
                            item("Salt Roads", "Mara Quill", {{"publication_year", 1991}})};
    EXPECT_FALSE(groupResultsByWork(tied, {}).has_value());

    // The ISBN gives the first record the higher score, so its year is never compared and the same
    // text does no harm.
    const QVariantList apart{
        item("Salt Roads", "Mara Quill", {{"publication_year", "circa 1990"}, {"isbn", "1"}}),
        item("Salt Roads", "Mara Quill", {{"publication_year", 1991.0}})};
    const auto works = groupResultsByWork(apart, {});
    ASSERT_TRUE(works.has_value());
    EXPECT_EQ(editionField(works->first(), "publication_year"),
              (QStringList{"circa 1990", "1991"}));
}

} // namespace
