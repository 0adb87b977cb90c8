// Shared reading lists as text: what the writer produces, that every value reads back as it was
// written, and what the reader accepts, previews and refuses.

#include "services/import_export/collection_export_service.h"
#include "services/import_export/reading_list_reader.h"

#include <nlohmann/json.hpp>

#include <QDateTime>
#include <QElapsedTimer>

#include <gtest/gtest.h>

using namespace vellumora;
using nlohmann::ordered_json;

namespace {

// Checks the writer and the reader of reading lists on texts held in memory. exported() turns a
// collection and its books into text under a fixed time, which the writer tests compare in whole
// or in part or hand back to parse. The reader is entered three ways: validate returns a message
// or nothing, preview returns a map for display, and parse returns the list or throws
// ListFormatError. They do not refuse the same texts, so the table test runs every case through
// all three; further tests cover languages, the curated strictness and the limits.
Collection collection(const QString& name, std::optional<QString> description = std::nullopt)
{
    return Collection({.id = QStringLiteral("c1"),
                       .name = name,
                       .description = std::move(description),
                       .source = QStringLiteral("manual")});
}

// The time is passed in instead of read from the clock, which makes the header line predictable
// down to the milliseconds.
QString exported(const Collection& c, const ordered_json& books)
{
    return CollectionExportService::exportToYaml(
        c, books, QDateTime(QDate(2026, 3, 14), QTime(9, 26, 53, 589)));
}

// Turns the exception into a text so that the table can compare it; an empty result means the text
// parsed. Exceptions of other types pass through and fail the test.
QString parseError(const QString& text)
{
    try {
        ReadingListReader::parse(text);
    } catch (const ListFormatError& e) {
        return e.message();
    }
    return {};
}

} // namespace

TEST(ReadingListWriter, WritesTheListLineByLine)
{
    // The second book has an empty ISBN and is left out of the file. In the third, a null title
    // and an absent author both become "Unknown".
    const ordered_json books = {
        {{"isbn", "9782070368228"}, {"title", "L'Étranger"}, {"author", "Albert Camus"}},
        {{"isbn", ""}, {"title", "Sans ISBN"}},
        {{"isbn", "9780441013593"}, {"title", nullptr}}};
    const QString text = exported(collection(QStringLiteral("Été, polars & Co.")), books);
    // Compares the entire text, so blank lines and indentation count too.
    EXPECT_EQ(text.toStdString(), "# Vellumora Curated List\n"
                                  "# Exported: 2026-03-14T09:26:53.589\n"
                                  "\n"
                                  "id: ete-polars-co\n"
                                  "version: 1\n"
                                  "\n"
                                  "title: \"Été, polars & Co.\"\n"
                                  "\n"
                                  "\n"
                                  "books:\n"
                                  "  - isbn: \"9782070368228\"\n"
                                  "    note: \"L'Étranger - Albert Camus\"\n"
                                  "  - isbn: \"9780441013593\"\n"
                                  "    note: \"Unknown - Unknown\"\n");

    // The description goes directly under the title, and the two blank lines before "books:" stay
    // the same with or without it. The books are a JSON null here, which writes an empty list.
    const QString described =
        exported(collection(QStringLiteral("Polars"), QStringLiteral("Noirs")), ordered_json());
    EXPECT_TRUE(described.contains("title: \"Polars\"\ndescription: \"Noirs\"\n\n\nbooks:\n"));
    EXPECT_TRUE(described.endsWith("books:\n"));
}

// Accented letters in the first, second and last case fold to their base letter, and a run of
// other characters becomes one hyphen, with none left at the ends. Not every letter folds: "ñ"
// turns into a hyphen, giving "a-o-2024", and the final "ß" disappears. A Cyrillic name leaves
// nothing.
TEST(ReadingListWriter, SanitizesNamesIntoIdentifiers)
{
    // clang-format off
    const std::pair<const char*, const char*> cases[] = {
        {"Été, polars & Co.", "ete-polars-co"},
        {"  --Çà et là--  ", "ca-et-la"},
        {"Año 2024 ß", "a-o-2024"},
        {"Книги", ""},
        {"ÀÉÎÕÜ", "aeiou"},
    };
    // clang-format on
    for (const auto& [name, id] : cases)
        EXPECT_EQ(CollectionExportService::sanitizeId(QString::fromUtf8(name)), QString(id))
            << name;
}

// Every value is escaped: what the reader gives back is what was written, and a crafted ISBN
// cannot add entries.
TEST(ReadingListWriter, EveryValueReadsBackAsWritten)
{
    // Each value holds something that would end, fold or change a quoted YAML text if written raw.
    // The one starting with an ISBN closes the quote and begins a new entry, so unescaped it would
    // give two books.
    const QString values[] = {
        QStringLiteral("a \"quoted\" title"),
        QStringLiteral("back\\slash\\"),
        QStringLiteral("two\nlines"),
        QStringLiteral("carriage\rreturn"),
        QStringLiteral("tab\there"),
        QStringLiteral("control\u0001char"),
        QStringLiteral("line\u2028separator and\u2029paragraph"),
        QStringLiteral("9782070368228\"\n  - x"),
        QStringLiteral("Книги: ü, 中文, 🙂"),
    };
    for (const QString& value : values) {
        // The same value goes in as ISBN, title, collection name and description, so each of those
        // places has to escape it.
        const ordered_json books = {
            {{"isbn", value.toStdString()}, {"title", value.toStdString()}, {"author", "A"}}};
        const QString text = exported(collection(value, value), books);
        const CuratedList list = ReadingListReader::parse(text);
        EXPECT_EQ(list.getTitle(QStringLiteral("fr")), value);
        EXPECT_EQ(list.getDescription(QStringLiteral("fr")), value);
        // An ASSERT, as the lines below index the first book; a second book would mean that a
        // value had broken out of its quotes.
        ASSERT_EQ(list.books.size(), 1) << value.toStdString();
        EXPECT_EQ(list.books[0].isbn, value);
        // The note joins title and author with " - ", so the value comes back with the author "A"
        // behind it.
        EXPECT_EQ(list.books[0].note, value + QStringLiteral(" - A"));
    }
}

TEST(ReadingListWriter, ANameWithoutLettersGivesAListWithANewIdentifier)
{
    const QString text = exported(collection(QStringLiteral("Книги")), ordered_json::array());
    // The name sanitizes to nothing, and an id line without a value is a YAML null; the reader
    // replaces it with a new identifier instead of refusing the list.
    EXPECT_TRUE(text.contains("\nid: \nversion: 1\n"));
    const CuratedList list = ReadingListReader::parse(text);
    EXPECT_EQ(list.id.size(), 36); // a UUID
    EXPECT_TRUE(list.description.isEmpty());
    EXPECT_TRUE(list.books.isEmpty());
}

// One text with the outcome expected from each of the three calls. The two error texts are
// compared as beginnings of the message, so a case can leave out the details a YAML parser adds.
struct ReaderCase
{
    const char* name;
    QString text;
    QString validation;    // empty: valid
    QVariant previewTitle; // what the preview shows as title
    int previewBooks;      // -1: no count
    QString parseError;    // empty: parses
};

// The calls differ in what they let through. A text with only a title fails validate, yet previews
// with 0 books and parses; an unquoted ISBN validates and is counted, but does not parse; an empty
// title map validates and parses, but has no preview. Broken syntax, aliases, foreign tags and
// texts over the limits are refused by all three.
TEST(ReadingListReader, ValidatesPreviewsAndParses)
{
    // The byte order mark must not become part of the first key, or "title" would not be found,
    // and the carriage returns must not end up in the values.
    const QString bomCrlf = QStringLiteral("\uFEFFtitle: \"Lectures d'été\"\r\ndescription: "
                                           "Romans à lire\r\nbooks:\r\n  - \"9782070368228\"\r\n");
    // All 200 brackets are closed, so the syntax is correct and only the depth, above the limit of
    // 64, can refuse it.
    QString deep = QStringLiteral("title: x\nbooks: ");
    deep += QString(200, QLatin1Char('[')) + QString(200, QLatin1Char(']'));
    QString huge = QStringLiteral("title: x\nbooks: []\n#");
    // Fills up to exactly one byte over the limit. The filler is a YAML comment in ASCII, so
    // characters and bytes agree and the list itself stays valid.
    huge += QString(ReadingListReader::kMaxBytes + 1 - huge.size(), QLatin1Char('x'));
    const QString untitled = QStringLiteral("Untitled");
    const QString failed = QStringLiteral("Error previewing file");

    // clang-format off
    const ReaderCase cases[] = {
        {"top-level list", "- title: x\n", "Invalid YAML format", failed, -1, "Invalid YAML structure"},
        {"empty text", "", "Invalid YAML format", failed, -1, "Invalid YAML structure"},
        {"title only", "title: Polars\n", "Missing \"books\" list", "Polars", 0, ""},
        {"books only", "books: []\n", "Missing \"title\" field", untitled, 0, ""},
        {"numeric title", "title: 12\nbooks: []\n", "", untitled, 0, ""},
        {"yes is a text", "title: yes\nbooks: []\n", "", "yes", 0, ""},
        {"unquoted ISBN", "title: x\nbooks:\n  - 9782070368228\n", "", "x", 1,
         "Invalid book format: 9782070368228"},
        {"quoted ISBN", "title: x\nbooks:\n  - \"9782070368228\"\n", "", "x", 1, ""},
        {"empty books", "title: x\nbooks:\n", "", "x", 0, ""},
        {"text page count", "title: x\nbooks:\n  - isbn: \"1\"\n    page_count: \"12\"\n", "", "x", 1,
         "Invalid page_count: it must be an integer"},
        {"integer page count", "title: x\nbooks:\n  - isbn: \"1\"\n    page_count: 12\n", "", "x", 1, ""},
        {"BOM, CRLF and accents", bomCrlf, "", QStringLiteral("Lectures d'été"), 1, ""},
        {"syntax error", "title: [x\nbooks: []\n", "YAML parsing error: ", failed, -1,
         "YAML parsing error: "},
        {"over 1 MiB", huge, "The list is larger than 1 MiB", failed, -1,
         "The list is larger than 1 MiB"},
        {"alias", "title: &t x\nbooks: [*t]\n", "Anchors and aliases are not accepted in a reading list",
         failed, -1, "Anchors and aliases are not accepted in a reading list"},
        {"foreign tag", "title: !!python/object x\nbooks: []\n",
         "The tag tag:yaml.org,2002:python/object is not accepted in a reading list", failed, -1,
         "The tag tag:yaml.org,2002:python/object is not accepted in a reading list"},
        {"deep nesting", deep, "The list is nested more than 64 levels deep", failed, -1,
         "The list is nested more than 64 levels deep"},
        {"empty title map", "title: {}\nbooks: []\n", "", failed, -1, ""},
    };
    // clang-format on
    for (const ReaderCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The result is an optional message: nothing means the text is valid.
        const auto validation = ReadingListReader::validate(c.text);
        if (c.validation.isEmpty())
            EXPECT_FALSE(validation) << validation.value_or("").toStdString();
        else
            EXPECT_TRUE(validation && validation->startsWith(c.validation))
                << validation.value_or("(valid)").toStdString();
        const QVariantMap preview = ReadingListReader::preview(c.text, QStringLiteral("fr"));
        EXPECT_EQ(preview.value("title"), c.previewTitle);
        // Uses -1 for a missing count, which keeps a failed preview apart from a list that has 0
        // books.
        EXPECT_EQ(preview.contains("bookCount") ? preview.value("bookCount").toInt() : -1,
                  c.previewBooks);
        const QString error = parseError(c.text);
        if (c.parseError.isEmpty())
            EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        else
            EXPECT_TRUE(error.startsWith(c.parseError)) << error.toStdString();
    }
}

TEST(ReadingListReader, ResolvesLanguagesAndReadsBookEntries)
{
    // Mixes in plain values that YAML could take for a number or a boolean, and one key the reader
    // does not know.
    const QString text = QStringLiteral("id: 42\n"
                                        "title:\n  en: Summer reads\n  fr: \"Lectures d'été\"\n"
                                        "description:\n  de: Sommer\n"
                                        "contributor: Camille\n"
                                        "tags: [polar, 2024, yes]\n"
                                        "books:\n"
                                        "  - \"9782070368228\"\n"
                                        "  - isbn: \"9780441013593\"\n"
                                        "    note: \" - Dune\"\n"
                                        "    alt_editions: {fr: \"9782266320481\"}\n"
                                        "    authors: [Frank Herbert, 1965]\n"
                                        "    published_date: \"1965-08-01\"\n"
                                        "    unknown_key: [anything]\n");
    const QVariantMap english = ReadingListReader::preview(text, QStringLiteral("en"));
    EXPECT_EQ(english.value("title"), "Summer reads");
    // The description exists only in German, and an English reader is shown that one instead of
    // nothing.
    EXPECT_EQ(english.value("description"), "Sommer");
    EXPECT_EQ(english.value("contributor"), "Camille");
    EXPECT_EQ(english.value("bookCount"), 2);
    EXPECT_EQ(ReadingListReader::preview(text, QStringLiteral("fr")).value("title"),
              QStringLiteral("Lectures d'été"));
    // There is no German title, so the English one stands in, although a French one exists too.
    EXPECT_EQ(ReadingListReader::preview(text, QStringLiteral("de")).value("title"),
              "Summer reads");

    const CuratedList list = ReadingListReader::parse(text);
    // Numbers written without quotes are taken as text here, and likewise in the tags and the
    // authors below.
    EXPECT_EQ(list.id, "42");
    EXPECT_EQ(list.getTitle(QStringLiteral("fr")), QStringLiteral("Lectures d'été"));
    EXPECT_EQ(list.tags, QStringList({"polar", "2024", "yes"}));
    ASSERT_EQ(list.books.size(), 2);
    EXPECT_EQ(list.books[0].isbn, "9782070368228");
    // An entry that is just an ISBN has no note at all, as opposed to an empty one.
    EXPECT_FALSE(list.books[0].note);
    const CuratedBook& dune = list.books[1];
    // An edition listed for the language replaces the main ISBN; a language without one, such as
    // English here, gets the main ISBN.
    EXPECT_EQ(dune.isbnFor(QStringLiteral("fr")), "9782266320481");
    EXPECT_EQ(dune.isbnFor(QStringLiteral("en")), "9780441013593");
    EXPECT_EQ(dune.titleFromNote(), QStringLiteral(" - Dune")); // begins with " - ": whole note
    EXPECT_EQ(dune.authors, QStringList({"Frank Herbert", "1965"}));
    EXPECT_EQ(dune.publishedDate, QStringLiteral("1965-08-01"));

    CuratedBook noted;
    // The title ends at the first " - " and is trimmed, so "  Dune " becomes "Dune"; the second
    // separator belongs to the rest.
    noted.note = QStringLiteral("  Dune  - Frank Herbert - poche");
    EXPECT_EQ(noted.titleFromNote(), QStringLiteral("Dune"));
    // Without a separator the whole note is the title.
    noted.note = QStringLiteral("Dune");
    EXPECT_EQ(noted.titleFromNote(), QStringLiteral("Dune"));
}

TEST(ReadingListReader, CuratedListsMustHoldEveryKeyInItsForm)
{
    // Shows that the strict form still allows some choice: the title is a map while the
    // description is a plain text.
    const QString complete = QStringLiteral("id: prix\nversion: 2\ntitle: {fr: Prix}\n"
                                            "description: Lauréats\ncontent_languages: [fr]\n"
                                            "books: [\"9782070368228\"]\n");
    const CuratedList list =
        ReadingListReader::parse(complete, ReadingListReader::Strictness::Curated);
    EXPECT_EQ(list.contentLanguages, QStringList({"fr"}));
    // Each of these reads as a shared list, and not as a curated one.
    const char* lacking[] = {
        "title: x\ndescription: y\nbooks: []\n",                      // no id
        "id: a\ntitle: x\nbooks: []\n",                               // no description
        "id: a\ntitle: {}\ndescription: y\nbooks: []\n",              // empty title
        "id: a\ntitle: x\ndescription: y\nbooks: {}\n",               // books not a list
        "id: a\nversion: one\ntitle: x\ndescription: y\nbooks: []\n", // version not an integer
        "id: a\ntitle: x\ndescription: y\ntags: polar\nbooks: []\n",  // tags not a list
    };
    for (const char* text : lacking) {
        // Read as a shared list first, which proves that the text is sound and that only the
        // curated strictness refuses it.
        EXPECT_NO_THROW(ReadingListReader::parse(QString::fromUtf8(text))) << text;
        EXPECT_THROW(ReadingListReader::parse(QString::fromUtf8(text),
                                              ReadingListReader::Strictness::Curated),
                     ListFormatError)
            << text;
    }
}

TEST(ReadingListReader, RefusesListsOverTheLimits)
{
    QString many = QStringLiteral("title: x\nbooks:\n");
    // Runs up to and including the limit, so the list holds one book too many: 5001. That stays
    // well below the limit on values, so the message about books is the one that appears.
    for (int i = 0; i <= ReadingListReader::kMaxBooks; ++i)
        many += QStringLiteral("  - \"%1\"\n").arg(i);
    EXPECT_EQ(ReadingListReader::validate(many),
              QStringLiteral("The list holds more than 5000 books"));
    // parse applies the limit as well, so a caller that skips validate is still stopped.
    EXPECT_THROW(ReadingListReader::parse(many), ListFormatError);

    // The values sit under a key the reader does not use, with no books in the list, which shows
    // that the limit counts the whole text and not only the parts that are read.
    QString nodes = QStringLiteral("title: x\nbooks: []\nextra: [");
    // Adds 50000 items and the closing line one more, so the limit is passed even before the keys
    // are counted.
    for (int i = 0; i < ReadingListReader::kMaxNodes; ++i)
        nodes += QStringLiteral("1,");
    nodes += QStringLiteral("1]\n");
    EXPECT_EQ(ReadingListReader::validate(nodes),
              QStringLiteral("The list holds more than 50000 values"));
}
