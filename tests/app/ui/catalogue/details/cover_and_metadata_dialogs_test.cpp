// The cover picker's badges, dots and answer, and the metadata refresh dialog's comparison,
// first ticks and result.

#include "ui/catalogue/covers/cover_picker_model.h"
#include "ui/catalogue/details/metadata_refresh_model.h"

#include <gtest/gtest.h>

using namespace vellumora;

namespace {

// The source is matched by the text it contains, in a fixed order, and anything unmatched falls
// back to "OL", the empty source included.
TEST(CoverPicker, SourceBadges)
{
    struct Case
    {
        const char* source;
        const char* label;
        // QColor built from such a number ignores the top byte, so these colors are opaque
        // whatever it holds.
        QColor color;
    };
    const Case cases[] = {{"Inventaire.io", "INV", QColor(0xFF4CAF50)},
                          {"BNF SRU", "BNF", QColor(0xFFFF9800)},
                          {"bnf", "OL", QColor(0xFF2196F3)}, // case-sensitive
                          {"Google Books", "GB", QColor(0xFFF44336)},
                          {"Inventaire via BNF", "INV", QColor(0xFF4CAF50)}, // first rule wins
                          {"", "OL", QColor(0xFF2196F3)}};
    for (const Case& c : cases) {
        EXPECT_EQ(CoverPickerModel::sourceLabel(c.source), c.label) << c.source;
        EXPECT_EQ(CoverPickerModel::sourceColor(c.source), c.color) << c.source;
    }
}

TEST(CoverPicker, DotsCounterAndTheAddressOfThePageShown)
{
    QList<CoverCandidate> list;
    // Counting from 1 makes the number in the address equal to the one the counter shows.
    for (int i = 1; i <= 14; ++i)
        list.append(CoverCandidate(QStringLiteral("https://c/%1.jpg").arg(i), "OpenLibrary"));
    CoverPickerModel picker;
    picker.setCandidates(CoverPickerModel::toVariant(list));
    // Fourteen candidates, but the dots stop at ten; the counter still gives the full total.
    EXPECT_EQ(picker.dotCount(), 10);
    EXPECT_EQ(picker.counterText(), QString("1 / 14"));
    picker.setCurrentIndex(12);
    // The index starts at 0 and the counter at 1, so index 12 reads as 13 and picks the thirteenth
    // address.
    EXPECT_EQ(picker.counterText(), QString("13 / 14"));
    EXPECT_EQ(picker.chosenAddress(), QString("https://c/13.jpg"));

    // Index 12 from above does not fit a list of one, yet the picker must answer with the new
    // first cover. A single cover needs neither dots nor a counter.
    picker.setCandidates(CoverPickerModel::toVariant({list.first()}));
    EXPECT_FALSE(picker.showDots());
    EXPECT_EQ(picker.counterText(), QString());
    EXPECT_EQ(picker.chosenAddress(), QString("https://c/1.jpg"));
}

// The blank after the title, the null summary and the numeric year are inputs to the comparison
// below, so changing them changes the expected rows.
Book storedBook()
{
    Book::Fields f;
    f.id = 1;
    f.title = QStringLiteral("The Hobbit ");
    f.author = QStringLiteral("Tolkien");
    f.summary = QString();
    f.publicationYear = 1937;
    return Book(f);
}

MetadataRefreshModel dialog(nlohmann::ordered_json fetched, Book book = storedBook())
{
    return MetadataRefreshModel(book, fetched, [](const QString& key) { return key; });
}

// A missing row gives an empty map, so a check on it fails on a null value instead of crashing.
QVariantMap row(const MetadataRefreshModel& m, const char* key)
{
    for (const QVariant& r : m.rows()) {
        if (r.toMap()["key"] == QLatin1String(key))
            return r.toMap();
    }
    return {};
}

TEST(MetadataRefresh, ComparesFieldByField)
{
    const std::string longSummary(300, 's');
    auto m = dialog({{"title", "the hobbit"},
                     {"author", "J. R. R. Tolkien"},
                     {"summary", longSummary},
                     {"publisher", ""},
                     {"publication_year", "1937-09-21"},
                     {"cover_url", nullptr}});
    QStringList keys;
    for (const QVariant& r : m.rows())
        keys.append(r.toMap()["key"].toString());
    // The empty publisher and the null cover_url offer nothing to apply and get no row.
    EXPECT_EQ(keys, QStringList({"title", "author", "summary", "publication_year"}));
    EXPECT_EQ(row(m, "title")["kind"], QString("identical")); // case and blanks only
    // The fetched date is cut to its year, 1937, before it is compared with the stored number.
    EXPECT_EQ(row(m, "publication_year")["kind"], QString("identical"));
    EXPECT_EQ(row(m, "author")["kind"], QString("compare"));
    EXPECT_FALSE(row(m, "author")["selected"].toBool()); // would overwrite: not ticked
    EXPECT_TRUE(row(m, "summary")["selected"].toBool()); // the book has none
    EXPECT_EQ(row(m, "summary")["currentShort"], QString("(refresh_empty)"));
    // The preview of the 300 characters is shortened for display, while result() must keep them
    // all.
    EXPECT_EQ(row(m, "summary")["foundShort"].toString().size(), 83);
    // Identical rows are not ticked either, so summary alone counts.
    EXPECT_EQ(m.selectedCount(), 1);
    EXPECT_EQ(m.applyText(), QString("refresh_apply (1)"));
    EXPECT_EQ(m.result()["summary"].toString().size(), 300); // the whole text

    m.setSelected("summary", false);
    // At zero the number in brackets disappears from the button text.
    EXPECT_EQ(m.applyText(), QString("refresh_apply"));
    EXPECT_TRUE(m.result().isEmpty());
}

TEST(MetadataRefresh, YearsBecomeNumbers)
{
    // This book has no year, so the fetched one fills a gap and starts out ticked; otherwise
    // result() would not include it.
    Book::Fields f;
    f.title = QStringLiteral("No year");
    struct Case
    {
        const char* fetched;
        QVariant expected;
    };
    const Case cases[] = {{"1990", QVariant(qint64(1990))},
                          {"1990-01-02", QVariant(qint64(1990))},
                          {"c1990", QVariant()}};
    for (const Case& c : cases) {
        auto m = dialog({{"publication_year", c.fetched}}, Book(f));
        ASSERT_TRUE(row(m, "publication_year")["selected"].toBool()) << c.fetched;
        const QVariant year = m.result()["publication_year"];
        // Null is compared on its own because toLongLong() turns a null value into 0, which would
        // hide the difference.
        EXPECT_EQ(year.isNull(), c.expected.isNull()) << c.fetched;
        if (!c.expected.isNull())
            EXPECT_EQ(year.toLongLong(), c.expected.toLongLong());
    }
    // "193" stays "193" and differs from a stored 1937.
    auto m = dialog({{"publication_year", "193"}});
    EXPECT_EQ(row(m, "publication_year")["kind"], QString("compare"));
}

} // namespace
