/*
 * Checks how PO text becomes lookup tables, and how a language tag, a key and placeholder values
 * become the text shown. The parser tests pass strings straight to the static parse functions; the
 * fixture tests write small PO files and a JSON cache entry, load them, then look texts up.
 * Loading has to come before a lookup, since the tables are reached through static calls and are
 * not members of the fixture. The last two tests read the application's own files and hold every
 * language to the keys of the English one.
 */
#include "app/services/app_services_fixture.h"

#include "services/app_assets.h"
#include "services/translation_service.h"
#include "utils/locale/plural_rule.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QSet>

using namespace vellumora;
using namespace vellumora::testing;

namespace {

using Table = QHash<QString, QString>;

// One parser input with the whole table it must give, so an extra entry fails a case just as a
// lost one does.
struct PoCase
{
    const char* name;
    const char* text;
    Table expected;
};

// Whether an entry is the header or is empty is settled only after its continuation lines are
// joined. That is why msgid "" followed by "split_" and "key" is stored as split_key, and msgstr
// "" followed by two pieces is not skipped as empty.
TEST(PoParser, LineRulesAndEscapes)
{
    const std::vector<PoCase> cases{
        {"header entry is never stored",
         "msgid \"\"\nmsgstr \"\"\n\"Language: fr\\n\"\n\nmsgid \"a\"\nmsgstr \"A\"\n",
         {{"a", "A"}}},
        {"empty translation is skipped, the next entry kept",
         "msgid \"a\"\nmsgstr \"\"\n\nmsgid \"b\"\nmsgstr \"B\"\n",
         {{"b", "B"}}},
        {"plural entries have no translation",
         "msgid \"one\"\nmsgid_plural \"many\"\nmsgstr[0] \"un\"\nmsgstr[1] \"des\"\n\n"
         "msgid \"x\"\nmsgstr \"X\"",
         {{"x", "X"}}},
        {"continuation lines join without separators",
         "msgid \"long\"\nmsgstr \"\"\n\"first \"\n\"second\"\n\"\"\n",
         {{"long", "first second"}}},
        {"continuation of a key",
         "msgid \"\"\n\"split_\"\n\"key\"\nmsgstr \"v\"\n",
         {{"split_key", "v"}}},
        {"carriage returns and indentation are trimmed",
         "msgid \"a\"\r\n  msgstr \"A\"  \r\n\r\nmsgid \"b\"\r\nmsgstr \"B\"\r\n",
         {{"a", "A"}, {"b", "B"}}},
        {"a later duplicate replaces an earlier one",
         "msgid \"k\"\nmsgstr \"first\"\n\nmsgid \"k\"\nmsgstr \"second\"\n",
         {{"k", "second"}}},
        {"a new msgid ends the entry without a blank line",
         "msgid \"a\"\nmsgstr \"A\"\nmsgid \"b\"\nmsgstr \"B\"",
         {{"a", "A"}, {"b", "B"}}},
        {"comments inside an entry are ignored",
         "# translator note\nmsgid \"a\"\n#, fuzzy\nmsgstr \"A\"\n#~ old\n\"+\"\n",
         {{"a", "A+"}}},
        {"msgctxt is ignored", "msgctxt \"menu\"\nmsgid \"a\"\nmsgstr \"A\"\n", {{"a", "A"}}},
        {"a blank line stops continuation",
         "msgid \"a\"\nmsgstr \"A\"\n\n\"stray\"\n",
         {{"a", "A"}}},
        {"unquoted msgid ends the entry and starts none",
         "msgid \"a\"\nmsgstr \"A\"\nmsgid bare\nmsgstr \"orphan\"\n",
         {{"a", "A"}}},
        {"unquoted msgstr keeps the previous translation",
         "msgid \"a\"\nmsgstr \"A\"\nmsgstr bare\n\"!\"\n",
         {{"a", "A!"}}},
        {"escapes in the translation",
         "msgid \"e\"\nmsgstr \"l1\\nl2\\tt \\\"q\\\" b\\\\ \\x end\"\n",
         {{"e", "l1\nl2\tt \"q\" b\\ \\x end"}}},
        {"backslash at the very end stays", "msgid \"e\"\nmsgstr \"end\\\"\n", {{"e", "end\\"}}},
        {"escapes in the key stay as written", "msgid \"a\\nb\"\nmsgstr \"v\"\n", {{"a\\nb", "v"}}},
        {"placeholders and printf markers are plain text",
         "msgid \"p\"\nmsgstr \"{name} has %d books\"\n",
         {{"p", "{name} has %d books"}}},
        {"empty text", "", {}},
    };
    // The case name is printed on failure because the loop gives every case the same source
    // position.
    for (const auto& c : cases) {
        EXPECT_EQ(TranslationService::parsePo(QString::fromUtf8(c.text)), c.expected) << c.name;
    }
}

TEST(PoParser, PluralEntriesAndTheHeader)
{
    // "books" is the only complete plural entry: its second form is split over two lines and must
    // join to "{count} livres". "gap" has forms 0 and 2 without 1, "blank" has an empty form 1,
    // and "none" has no form at all.
    const auto catalogue = TranslationService::parsePoCatalogue(QString::fromUtf8(
        "msgid \"\"\nmsgstr \"\"\n\"Language: fr\\n\"\n\"Plural-Forms: nplurals=2; plural=(n > "
        "1);\\n\"\n\n"
        "msgid \"books\"\nmsgid_plural \"books\"\nmsgstr[0] \"{count} livre\"\n"
        "msgstr[1] \"{count} \"\n\"livres\"\n\n"
        "msgid \"gap\"\nmsgid_plural \"gap\"\nmsgstr[0] \"a\"\nmsgstr[2] \"c\"\n\n"
        "msgid \"blank\"\nmsgid_plural \"blank\"\nmsgstr[0] \"a\"\nmsgstr[1] \"\"\n\n"
        "msgid \"none\"\nmsgid_plural \"none\"\n\n"
        "msgid \"plain\"\nmsgstr \"P\"\n"));
    // The header is kept here, unlike in parsePo, with its lines joined and \n turned into real
    // line breaks, because the plural rule is read from this text.
    EXPECT_EQ(catalogue.header, "Language: fr\nPlural-Forms: nplurals=2; plural=(n > 1);\n");
    // Forms given out of order, left empty or not at all would show a blank or a wrong count.
    const QHash<QString, QStringList> plurals{{"books", {"{count} livre", "{count} livres"}}};
    EXPECT_EQ(catalogue.plurals, plurals);
    // Neither the complete plural entry nor the dropped ones may turn up among the plain texts.
    EXPECT_EQ(catalogue.texts, (Table{{"plain", "P"}}));
}

class TranslationServiceTest : public AppServicesTest
{
protected:
    // The tag becomes the file name as it stands, so "pt-BR" is written to pt-BR.po. The file is
    // flushed and closed when it goes out of scope, before any later loadFiles() reads it. A
    // failed ASSERT returns from this helper only; the calling test carries on.
    void writePo(const QString& tag, const QString& text)
    {
        QDir().mkpath(path("i18n"));
        QFile file(path("i18n/" + tag + ".po"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
    }
    // Waits for the task, so the file tables are ready when this returns. Calling it again picks
    // up files written since.
    void loadFiles() { awaitTask(TranslationService::loadTranslations(path("i18n"))); }
    // Stores the text unchecked under the key the service reads, which lets tests pass damaged
    // JSON as well as valid tables.
    void cache(const char* json)
    {
        prefs().setString(TranslationService::kCacheKey, QString::fromUtf8(json));
        awaitTask(TranslationService::loadFromCache());
    }
    static QString tr(const QString& tag, const QString& key, const TranslationParams& params = {})
    {
        return TranslationService::translate(parseLocaleTag(tag), key, params);
    }
};

TEST_F(TranslationServiceTest, FallbackOrderAcrossCachedAndFileTables)
{
    // Each key sits in a chosen set of tables, so the answer tells which table it came from.
    // "both" is in the English and French files and in the English cache, but not in the French
    // cache.
    writePo("en", "msgid \"only_en\"\nmsgstr \"EN\"\n\nmsgid \"both\"\nmsgstr \"EN both\"\n\n"
                  "msgid \"cached_en\"\nmsgstr \"EN file\"\n");
    writePo("fr",
            "msgid \"both\"\nmsgstr \"FR both\"\n\nmsgid \"cached_fr\"\nmsgstr \"FR file\"\n");
    writePo("pt-BR", "msgid \"br\"\nmsgstr \"BR\"\n");
    loadFiles();
    cache(R"({"fr": {"cached_fr": "FR cache"}, "en": {"cached_en": "EN cache", "both": "EN c"}})");

    // The language is settled before the source: for each language the cached table is asked
    // first, then the file, and English follows in the same way. For "de-AT" and "both", neither
    // the region nor German has the key, so the cached "EN c" answers ahead of "EN both" from the
    // file.
    const std::vector<std::tuple<QString, QString, QString>> cases{
        {"fr", "cached_fr", "FR cache"}, // cached table wins over the file
        {"fr", "both", "FR both"},       // the language beats a cached English entry
        {"fr-CA", "both", "FR both"},    // no fr-CA table: the language follows
        {"fr-CA", "cached_fr", "FR cache"},
        {"fr", "only_en", "EN"},
        {"fr", "cached_en", "EN cache"}, // cached English before the English file
        {"pt-BR", "br", "BR"},
        {"pt-BR", "both", "EN c"},    // no table for the bare language: English
        {"de", "missing", "missing"}, // the key itself
        {"de-AT", "both", "EN c"},
    };
    for (const auto& [tag, key, expected] : cases) {
        EXPECT_EQ(tr(tag, key), expected) << tag.toStdString() << " " << key.toStdString();
    }
}

TEST_F(TranslationServiceTest, PlaceholdersAreFilledInMapOrder)
{
    writePo("en", "msgid \"greet\"\nmsgstr \"{a} and {b}, {a} again\"\n");
    loadFiles();

    // Every occurrence of a placeholder is filled, not just the first.
    EXPECT_EQ(tr("en", "greet", {{"a", "x"}, {"b", "y"}}), "x and y, x again");
    // A placeholder brought in by an earlier value is filled by a later entry, not the reverse.
    EXPECT_EQ(tr("en", "greet", {{"a", "{b}"}, {"b", "y"}}), "y and y, y again");
    // Entries are applied in the order they are written here, not sorted by name. With b first,
    // "{a} and {b}" becomes "{a} and y"; a then brings in a new "{b}" that no later entry fills.
    EXPECT_EQ(tr("en", "greet", {{"b", "y"}, {"a", "{b}"}}), "{b} and y, {b} again");
    // The key used as text gets the same treatment.
    EXPECT_EQ(tr("en", "no {n} key", {{"n", "3"}, {"unused", "z"}}), "no 3 key");
}

TEST_F(TranslationServiceTest, CountedTextsTakeTheFormOfTheLanguageRule)
{
    // Builds a two-form entry whose msgid and msgid_plural are the same key. The three-argument
    // arg() fills all markers in one pass, so a marker inside a value would not be replaced again.
    const auto plural = [](const char* key, const char* en, const char* other) {
        return QStringLiteral("msgid \"%1\"\nmsgid_plural \"%1\"\nmsgstr[0] \"%2\"\n"
                              "msgstr[1] \"%3\"\n\n")
            .arg(key, en, other);
    };
    writePo("en", "msgid \"\"\nmsgstr \"Plural-Forms: nplurals=2; plural=(n != 1);\\n\"\n\n" +
                      plural("books", "{count} book", "{count} books") +
                      plural("pairs", "{count} pair of {who}", "{count} pairs of {who}") +
                      "msgid \"only_singular\"\nmsgstr \"{count} thing(s)\"\n");
    // French leaves out "pairs" and "only_singular" on purpose, so that those keys fall back to
    // English.
    writePo("fr", "msgid \"\"\nmsgstr \"Plural-Forms: nplurals=2; plural=(n > 1);\\n\"\n\n" +
                      plural("books", "{count} livre", "{count} livres"));
    // No header: the one-other rule.
    writePo("de", plural("books", "{count} Buch", "{count} Bücher"));
    loadFiles();

    // The plural rule belongs to the table that supplied the text, not to the language asked for.
    // For 0 "pairs" in French, the French rule n > 1 would pick form 0, but the text is English,
    // where n != 1 picks form 1 and gives "0 pairs of Ann".
    const std::vector<std::tuple<QString, QString, qint64, QString>> cases{
        {"en", "books", 0, "0 books"},
        {"en", "books", 1, "1 book"},
        {"en", "books", 1000, "1,000 books"},
        {"fr", "books", 0, "0 livre"},
        {"fr", "books", 1, "1 livre"},
        {"fr", "books", 2, "2 livres"},
        {"fr", "books", 1000, "1\u202F000 livres"},
        {"fr-CA", "books", 2, "2 livres"},
        {"de", "books", 0, "0 Bücher"},
        {"de", "books", 1, "1 Buch"},
        {"fr", "pairs", 1, "1 pair of Ann"}, // English forms by the English rule
        {"fr", "pairs", 0, "0 pairs of Ann"},
        {"fr", "only_singular", 3, "3 thing(s)"}, // a plain entry still gets its count
        {"fr", "missing", 3, "missing"},
    };
    // "who" is passed in every case; texts without that placeholder are unaffected by it.
    for (const auto& [tag, key, n, expected] : cases) {
        EXPECT_EQ(TranslationService::plural(parseLocaleTag(tag), key, n, {{"who", "Ann"}}),
                  expected)
            << tag.toStdString() << " " << key.toStdString() << " " << n;
    }
}

// Callers that fill "{count}" themselves get the counted form too, whatever grouping the count
// was written with, and a count of bare digits is written as the language writes numbers; a
// count that is no whole number, or none, leaves the key.
TEST_F(TranslationServiceTest, ACountGivenAsAPlaceholderPicksTheForm)
{
    writePo("en", "msgid \"\"\nmsgstr \"Plural-Forms: nplurals=2; plural=(n != 1);\\n\"\n\n"
                  "msgid \"made\"\nmsgid_plural \"made\"\nmsgstr[0] \"{title}: {count} book\"\n"
                  "msgstr[1] \"{title}: {count} books\"\n");
    writePo("fr", "msgid \"\"\nmsgstr \"Plural-Forms: nplurals=2; plural=(n > 1);\\n\"\n\n"
                  "msgid \"made\"\nmsgid_plural \"made\"\nmsgstr[0] \"{title} : {count} livre\"\n"
                  "msgstr[1] \"{title} : {count} livres\"\n");
    loadFiles();
    // "1,234" is read as 1234 to choose the form but shown as given, while bare "1234" is
    // regrouped to "1,234" in English and with U+202F in French. "de" has no file yet, so its case
    // uses the English forms and rule. A negative number does not count as a whole number here.
    const std::vector<std::tuple<QString, QString, QString>> cases{
        {"en", "1", "Été: 1 book"},
        {"en", "2", "Été: 2 books"},
        {"en", "1,234", "Été: 1,234 books"},
        {"fr", "0", "Été : 0 livre"},
        {"fr", "1\u202F234", "Été : 1\u202F234 livres"},
        {"fr", "1234", "Été : 1\u202F234 livres"},
        {"en", "1234", "Été: 1,234 books"},
        {"de", "1", "Été: 1 book"},
        {"en", "many", "made"},
        {"en", "-1", "made"},
    };
    for (const auto& [tag, count, expected] : cases) {
        EXPECT_EQ(TranslationService::translate(parseLocaleTag(tag), "made",
                                                {{"title", "Été"}, {"count", count}}),
                  expected)
            << tag.toStdString() << " " << count.toStdString();
    }
    EXPECT_EQ(TranslationService::translate(parseLocaleTag("en"), "made", {{"title", "Été"}}),
              "made");
    // A text without counted forms takes the count as the language writes it too.
    writePo("de", "msgid \"waiting\"\nmsgstr \"Zu prüfen: {count}\"\n");
    // Loading again is needed for the new German file to be seen. The expected "2.500" has the
    // German group separator, though the entry has no plural forms.
    loadFiles();
    EXPECT_EQ(TranslationService::translate(parseLocaleTag("de"), "waiting", {{"count", "2500"}}),
              "Zu prüfen: 2.500");
}

TEST_F(TranslationServiceTest, TranslateByLocaleUsesOnlyTheFileTables)
{
    writePo("en", "msgid \"k\"\nmsgstr \"EN\"\n");
    writePo("pt-BR", "msgid \"k\"\nmsgstr \"BR\"\n");
    loadFiles();
    // Both cached entries are there to be ignored: "cached" must not hide "BR", and "c" exists in
    // the cache alone.
    cache(R"({"pt-BR": {"k": "cached"}, "en": {"c": "cached en"}})");

    // The tag must match a file table exactly, otherwise English answers: "pt" does not find
    // pt-BR. A key without an entry comes back unchanged, braces included.
    EXPECT_EQ(TranslationService::translateByLocale("pt-BR", "k"), "BR");
    EXPECT_EQ(TranslationService::translateByLocale("pt", "k"), "EN");
    EXPECT_EQ(TranslationService::translateByLocale("fr", "k"), "EN");
    EXPECT_EQ(TranslationService::translateByLocale("en", "c"), "c");
    EXPECT_EQ(TranslationService::translateByLocale("en", "{x}"), "{x}");
}

TEST_F(TranslationServiceTest, MissingFileLeavesItsLanguageEmpty)
{
    writePo("en", "msgid \"k\"\nmsgstr \"EN\"\n");
    writePo("fr", "msgid \"k\"\nmsgstr \"FR\"\n");
    loadFiles();

    // value() gives an empty table for an absent tag too, so the size check is what shows that a
    // language without a file still has its own entry.
    const auto& tables = TranslationService::fileTables();
    EXPECT_EQ(tables.size(), supportedUiLanguages().size());
    EXPECT_TRUE(tables.value("de").isEmpty());
    EXPECT_EQ(tr("de", "k"), "EN");
    EXPECT_EQ(tr("fr", "k"), "FR");
}

// Loads nothing, so it holds only if no table is left over from an earlier test.
TEST_F(TranslationServiceTest, LookupsBeforeLoadingAnswerTheKey)
{
    EXPECT_EQ(tr("en", "nav_settings"), "nav_settings");
    EXPECT_EQ(TranslationService::translateByLocale("en", "nav_settings"), "nav_settings");
}

TEST_F(TranslationServiceTest, CachedTableLoading)
{
    // This valid table is the state that every damaged input below must leave untouched.
    cache(R"({"fr": {"a": "A"}})");
    ASSERT_EQ(TranslationService::cachedTables().value("fr").value("a"), "A");

    // The damage goes one level deeper each time: no JSON at all, a list as the root, a list in
    // place of a table, and a number in place of a text. One wrong value rejects the whole cache.
    const char* damaged[] = {
        "not json",
        R"(["fr"])",
        R"({"fr": ["a"]})",
        R"({"fr": {"a": 1}})",
    };
    for (const char* json : damaged) {
        // A new capture for each input makes the expected count exactly one, not a running total.
        LogCapture log;
        cache(json);
        EXPECT_EQ(log.count("Error loading cached translations: "), 1) << json;
        EXPECT_EQ(TranslationService::cachedTables().value("fr").value("a"), "A") << json;
    }

    // An absent key changes nothing; a valid table replaces the old one as a whole.
    prefs().remove(TranslationService::kCacheKey);
    // The key was removed first because it still held the last damaged text, which would keep the
    // old table for a different reason.
    awaitTask(TranslationService::loadFromCache());
    EXPECT_EQ(TranslationService::cachedTables().value("fr").value("a"), "A");
    // "fr" has to disappear, which shows that the new tables are not merged into the old ones.
    cache(R"({"de": {"b": "B"}})");
    EXPECT_FALSE(TranslationService::cachedTables().contains("fr"));
}

// The shipped files: every language parses and holds exactly the keys of the English file.
TEST_F(TranslationServiceTest, ShippedFilesHoldEveryKeyInEveryLanguage)
{
    awaitTask(TranslationService::loadTranslations());
    const auto& tables = TranslationService::fileTables();
    const Table english = tables.value("en");
    ASSERT_FALSE(english.isEmpty());
    // Sets are compared because hash order means nothing; a missing key and a surplus one both
    // fail.
    const auto englishKeys = QSet<QString>(english.keyBegin(), english.keyEnd());
    for (const QString& tag : supportedUiLanguages()) {
        const Table table = tables.value(tag);
        EXPECT_EQ(QSet<QString>(table.keyBegin(), table.keyEnd()), englishKeys)
            << tag.toStdString();
        // One sample title is enough to notice a file that was copied from English and never
        // translated.
        if (tag != QLatin1String("en")) {
            EXPECT_NE(table.value("my_library_title"), english.value("my_library_title"))
                << tag.toStdString() << " is not translated";
        }
        // The parser treats %s as plain text, so only this check notices a translation that lost
        // or doubled the marker.
        EXPECT_EQ(table.value("library_of_device").count("%s"), 1) << tag.toStdString();
    }
}

// Every shipped language states its plural rule and gives each counted text in every form.
TEST(TranslationFiles, CountedTextsHaveEveryFormOfTheirLanguage)
{
    // This test has no fixture, so it asks for the assets itself before opening ":/" paths.
    ensureAppAssets();
    QSet<QString> englishKeys;
    for (const QString& tag : supportedUiLanguages()) {
        QFile file(QStringLiteral(":/assets/i18n/") + tag + QStringLiteral(".po"));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << tag.toStdString();
        const auto catalogue =
            TranslationService::parsePoCatalogue(QString::fromUtf8(file.readAll()));
        const auto rule = PluralRule::parse(catalogue.header);
        // Stops the test here because the rule is dereferenced below.
        ASSERT_TRUE(rule) << tag.toStdString() << " has no plural rule";
        // The English keys are collected inside the loop, so "en" must come before the other tags;
        // a language read earlier would be compared with an empty set.
        if (tag == QLatin1String("en")) {
            englishKeys = QSet<QString>(catalogue.plurals.keyBegin(), catalogue.plurals.keyEnd());
            ASSERT_FALSE(englishKeys.isEmpty());
        }
        EXPECT_EQ(QSet<QString>(catalogue.plurals.keyBegin(), catalogue.plurals.keyEnd()),
                  englishKeys)
            << tag.toStdString();
        // An entry the parser dropped already fails the key comparison above. This catches a kept
        // entry with the wrong number of forms, such as three where the header says nplurals=2.
        for (auto it = catalogue.plurals.cbegin(); it != catalogue.plurals.cend(); ++it) {
            EXPECT_EQ(it->size(), rule->formCount())
                << "\"" << it.key().toStdString() << "\" in " << tag.toStdString();
        }
    }
}

} // namespace
