// The edition picker's order, dots and counter, and the presentation rules it shares with the
// title completion: catalogue badges, language labels and the letter tile's colour.

#include "ui/catalogue/search/edition_picker_model.h"
#include "ui/catalogue/search/edition_style.h"

#include <gtest/gtest.h>

using namespace vellumora;
using nlohmann::ordered_json;

namespace {

// Reads the "name" key, a tag that the test's records carry to show their place in the order, and
// not their publisher.
QStringList publishersOf(const EditionPickerModel& picker)
{
    QStringList names;
    for (const ordered_json& e : picker.sorted())
        names << QString::fromStdString(e.value("name", ""));
    return names;
}

} // namespace

// Matching looks for a part of the source's name, so "data.bnf.fr" counts as BNF, but "google" in
// small letters does not count as Google Books. A name that no rule matches gets the Open Library
// badge and its colour.
TEST(EditionStyle, SourceBadges)
{
    const std::pair<const char*, const char*> cases[] = {
        {"Inventaire", "INV"},
        {"inventaire.io", "OL"}, // case-sensitive
        {"BnF", "BNF"},
        {"data.bnf.fr", "BNF"},
        {"Google Books", "GB"},
        {"google", "OL"},
        {"OpenLibrary", "OL"},
        {"", "OL"},
        {"Inventaire (BnF)", "INV"}, // the first rule wins
    };
    for (const auto& [source, label] : cases)
        EXPECT_EQ(edition_style::sourceLabel(source), label) << source;
    EXPECT_NE(edition_style::sourceColor("Google Books"), edition_style::sourceColor("BnF"));
    EXPECT_EQ(edition_style::sourceColor("x"), edition_style::sourceColor("OpenLibrary"));
}

TEST(EditionStyle, LanguageLabelsOfBothLists)
{
    // The two label functions differ on purpose in this table. The picker's label is the first two
    // letters in capitals, so "dut" gives DU and "german" gives GE, while the full label maps such
    // names to the language's code, NL and DE.
    struct Case
    {
        const char* language;
        const char* full;
        const char* picker;
    } cases[] = {
        {"ENG", "EN", "EN"},      {"fre", "FR", "FR"},    {"deu", "DE", "DE"},
        {"dut", "NL", "DU"},      {"german", "DE", "GE"}, {"chi", "ZH", "CH"},
        {"Japanese", "JA", "JA"}, {"x", "X", "X"},        {"", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(edition_style::languageLabel(c.language), c.full) << c.language;
        EXPECT_EQ(edition_style::shortLanguageLabel(c.language), c.picker) << c.language;
    }
}

TEST(EditionStyle, LetterTileColourIsFixedPerTitle)
{
    EXPECT_EQ(edition_style::coverColor(""), QColor(0xFF9E9E9E));
    const QColor dune = edition_style::coverColor("Dune");
    EXPECT_EQ(edition_style::coverColor("Dune"), dune);
    EXPECT_NE(edition_style::coverColor("Emma"), dune);
    for (const char* title : {"Dune", "Emma", "L'Étranger", "a"}) {
        const QColor c = edition_style::coverColor(title);
        EXPECT_EQ(c.alpha(), 255);
        // No channel of a title's colour may go above 199, which keeps the tiles off the brightest
        // shades.
        EXPECT_LE(std::max({c.red(), c.green(), c.blue()}), 199) << title;
    }
    EXPECT_EQ(edition_style::coverLetter("émile"), "É");
    EXPECT_EQ(edition_style::coverLetter(""), "");
}

TEST(EditionPicker, ShowsCoverAndPublisherFirstAndKeepsTheCallersOrder)
{
    const QList<ordered_json> editions = {
        {{"name", "publisher only"}, {"publisher", "P"}, {"cover_url", ""}},
        {{"name", "cover only"}, {"cover_url", "http://c/1.jpg"}, {"publisher", nullptr}},
        {{"name", "nothing"}, {"isbn", ""}},
        {{"name", "cover and publisher"}, {"cover_url", "http://c/2.jpg"}, {"publisher", "P"}},
        {{"name", "isbn only"}, {"isbn", "9780441013593"}},
        {{"name", "cover and isbn"}, {"cover_url", "http://c/3.jpg"}, {"isbn", "1"}},
    };
    // A copy taken before the picker is built, to prove below that sorting leaves the caller's
    // list as it was.
    const QList<ordered_json> given = editions;
    EditionPickerModel picker(editions, "Dune", "Frank Herbert", "editions");
    // A cover weighs most, then a publisher, then an ISBN. "cover and isbn" therefore passes
    // "cover only", although it was given last, and a null publisher counts as none.
    EXPECT_EQ(publishersOf(picker),
              QStringList({"cover and publisher", "cover and isbn", "cover only", "publisher only",
                           "isbn only", "nothing"}));
    EXPECT_EQ(editions, given);
    EXPECT_EQ(picker.author(), "FRANK HERBERT");

    // Empty texts show nothing: no publisher row, no ISBN chip or line.
    const QVariantMap publisherOnly = picker.editions().at(3).toMap();
    // Index 3 is the place in the sorted order, where "publisher only" has landed; it was given
    // first.
    EXPECT_EQ(publisherOnly.value("publisher"), "P");
    EXPECT_EQ(publisherOnly.value("coverUrl"), "");
    const QVariantMap nothing = picker.editions().at(5).toMap();
    EXPECT_EQ(nothing.value("publisher"), "");
    EXPECT_EQ(nothing.value("isbn"), "");
    EXPECT_FALSE(nothing.value("hasYear").toBool());
    EXPECT_FALSE(nothing.value("hasSource").toBool());
}

TEST(EditionPicker, DotsCounterAndTheChoice)
{
    EditionPickerModel one({{{"title", "Dune"}}}, "Dune", std::nullopt, "editions");
    EXPECT_FALSE(one.showDots());
    EXPECT_EQ(one.dotCount(), 0);
    EXPECT_EQ(one.counterText(), "");
    EXPECT_EQ(one.author(), "");

    // All twelve have the same kinds of fields, so sorting keeps them in the order given and the
    // ISBN of each equals its index.
    QList<ordered_json> twelve;
    for (int i = 0; i < 12; ++i)
        twelve.append(ordered_json{{"isbn", std::to_string(i)},
                                   {"publication_year", 1960 + i},
                                   {"language", "eng"},
                                   {"source", ""}});
    EditionPickerModel picker(twelve, "Dune", std::nullopt, "éditions");
    // The dots stop at ten, while the counter still tells the full number.
    EXPECT_EQ(picker.dotCount(), 10);
    EXPECT_EQ(picker.counterText(), "1 / 12 éditions");
    const QVariantMap first = picker.editions().first().toMap();
    EXPECT_EQ(first.value("year"), "1960");
    EXPECT_EQ(first.value("language"), "EN");
    EXPECT_TRUE(first.value("hasSource").toBool()) << "an empty source still has its badge";
    // Index 10 is the eleventh edition, one past the last dot, so no dot is highlighted, and the
    // counter, which starts at 1, shows 11.
    picker.setCurrentIndex(10);
    EXPECT_EQ(picker.highlightedDot(), -1);
    EXPECT_EQ(picker.counterText(), "11 / 12 éditions");
    // An index past the end is held at the last edition, 12 - 1 = 11, and this is the one that
    // select() takes below.
    picker.setCurrentIndex(99);
    EXPECT_EQ(picker.currentIndex(), 11);

    int closed = 0;
    QObject::connect(&picker, &EditionPickerModel::closed, [&] { ++closed; });
    // Both calls end the picker, but closed is emitted only once, and the later dismiss() does not
    // clear the result that select() left.
    picker.select();
    picker.dismiss(); // the first end counts
    EXPECT_EQ(closed, 1);
    ASSERT_TRUE(picker.result());
    EXPECT_EQ(picker.result()->value("isbn", ""), "11");
}
