// The curated reading lists: reading the index and the list files from a folder laid out like the
// assets (what is left out, what is kept for the run), the split by the reader's languages, and
// the lists that ship with the application.

#include "app/support/await_task.h"

#include "services/import_export/curated_lists_service.h"
#include "services/import_export/reading_list_reader.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <set>

using namespace vellumora;

namespace {

// Checks how curated lists are found, remembered and split by language. The fixture's tests write
// an index and list files into a temporary folder and point a CuratedListsService at it:
// loadCategories reads the index, and the ids in a category then lead to files of that name in the
// subfolders. The service keeps what it read successfully, so the tests compare assetReads()
// before and after a step. The partition test needs no files, and the last test walks the shipped
// lists through the shared instance.
class CuratedAssets : public ::testing::Test
{
protected:
    // Creates the missing folders and replaces an existing file; the QFile closes on return, so
    // the service sees the full text. A failed ASSERT leaves only this helper, not the test that
    // called it.
    void write(const QString& relative, const QByteArray& text)
    {
        const QString path = root.filePath(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    // Gives a list that the strict reader accepts. The id is quoted so that "42" stays a text, and
    // extra is added at the top level, so it has to consist of whole lines starting with a key.
    static QByteArray listFile(const QByteArray& id, const QByteArray& extra = "")
    {
        return "id: \"" + id + "\"\ntitle:\n  en: List " + id + "\ndescription: About " + id +
               "\nbooks:\n  - \"9780306406157\"\n" + extra;
    }
    QStringList titles(const QList<CuratedList>& lists)
    {
        QStringList out;
        for (const CuratedList& list : lists)
            out.append(list.getTitle(QStringLiteral("en")));
        return out;
    }

    // New for each test and removed with it, so no file of one test is found by another.
    QTemporaryDir root;
};

// Fills in only what the partition test needs: the languages to split on and the id to recognise
// the list by.
CuratedList listIn(const char* id, QStringList languages)
{
    CuratedList list;
    list.id = QString::fromLatin1(id);
    list.contentLanguages = std::move(languages);
    return list;
}

QStringList ids(const QList<CuratedList>& lists)
{
    QStringList out;
    for (const CuratedList& list : lists)
        out.append(list.id);
    return out;
}

} // namespace

TEST_F(CuratedAssets, ListsAreFoundInFolderOrderAndUnreadableOnesLeftOut)
{
    // Each id stands for one outcome: present in two folders, absent, refused for its version,
    // refused for lacking a description, broken in one folder but good in another, and written as
    // a number.
    write("index.yml", "categories:\n"
                       "  - id: mixed\n    title: {fr: Mélange, en: Mix}\n    icon: emoji_events\n"
                       "    lists: [twice, missing, versioned, undescribed, fine, 42]\n");
    // The tags are the only difference between the two files, so they tell which one was read:
    // awards is searched before jeunesse.
    write("awards/twice.yml", listFile("twice", "tags: [awards]\n"));
    write("jeunesse/twice.yml", listFile("twice", "tags: [jeunesse]\n"));
    // In quotes the version is a text, and a curated list must give it as an integer.
    write("genres/versioned.yml", listFile("versioned", "version: \"1\"\n"));
    write("genres/undescribed.yml", "id: undescribed\ntitle: Sans\nbooks: []\n");
    // A broken file in an earlier folder does not hide a good one in a later folder.
    write("awards/fine.yml", "id: fine\ntitle: [broken\n");
    write("manga/fine.yml", listFile("fine", "version: 2\ncontent_languages: [ja]\n"));
    write("tech/42.yml", listFile("42"));

    CuratedListsService service(root.path());
    const QList<CuratedCategory> categories =
        vellumora::testing::awaitTask(service.loadCategories());
    ASSERT_EQ(categories.size(), 1);
    EXPECT_EQ(categories[0].icon, "emoji_events");
    EXPECT_EQ(categories[0].getTitle(QStringLiteral("fr")), QStringLiteral("Mélange"));
    EXPECT_EQ(categories[0].getTitle(QStringLiteral("de")), "Mix") << "English before the first";
    EXPECT_EQ(categories[0].lists.last(), "42") << "an id written as a number is taken as text";

    const QList<CuratedList> lists =
        vellumora::testing::awaitTask(service.loadListsForCategory(categories[0]));
    // The lists keep the order of the ids in the index; of six ids three drop out without an
    // error.
    EXPECT_EQ(ids(lists), QStringList({"twice", "fine", "42"}));
    EXPECT_EQ(lists[0].tags, QStringList{"awards"});
    EXPECT_EQ(lists[1].contentLanguages, QStringList{"ja"});

    // A second reading of the category reads only what was not found the first time.
    const int reads = service.assetReads();
    for (int again = 0; again < 2; ++again)
        EXPECT_EQ(vellumora::testing::awaitTask(service.loadCategories()).size(), 1);
    EXPECT_EQ(service.assetReads(), reads) << "the index is read once";
    vellumora::testing::awaitTask(service.loadListsForCategory(categories[0]));
    // A list that was found costs no further read, but an id without a usable list is searched
    // again in every folder, hence 3 times the number of folders. The two refused files do not end
    // their search early.
    const int misses = 3; // missing, versioned, undescribed
    EXPECT_EQ(service.assetReads() - reads,
              misses * static_cast<int>(CuratedListsService::folders().size()));
    EXPECT_FALSE(vellumora::testing::awaitTask(service.loadList(QStringLiteral("missing"))));
}

TEST_F(CuratedAssets, AMalformedIndexRaisesAndIsReadAgainNextTime)
{
    // One service serves all the steps on purpose: if it kept a failed reading, the good index at
    // the end would never load.
    CuratedListsService service(root.path());
    EXPECT_THROW(vellumora::testing::awaitTask(service.loadCategories()), ListFormatError)
        << "no index at all";

    // Each index is paired with a text its message must contain. In the fourth, a valid category
    // comes first and the plain entry after it still refuses the whole index.
    const std::pair<const char*, const char*> broken[] = {
        {"categories:\n  - id: a\n    title: Plain text\n    lists: []\n", "title"},
        {"categories:\n  - id: a\n    title: {}\n    lists: []\n", "title"},
        {"categories:\n  - id: a\n    title: {en: A}\n", "lists"},
        {"categories:\n  - id: a\n    title: {en: A}\n    lists: []\n  - plain\n", "categories"},
        {"categories: {}\n", "categories"},
        {"- a\n", "Invalid YAML structure"},
    };
    for (const auto& [index, message] : broken) {
        write("index.yml", index);
        // The line after the call is reached only when nothing was thrown; an exception of another
        // type is not caught here and fails the test.
        try {
            vellumora::testing::awaitTask(service.loadCategories());
            ADD_FAILURE() << index;
        } catch (const ListFormatError& e) {
            EXPECT_TRUE(e.message().contains(QLatin1String(message))) << e.message().toStdString();
        }
    }
    write("index.yml", "categories:\n  - id: a\n    title: {en: A}\n    lists: []\n");
    EXPECT_EQ(vellumora::testing::awaitTask(service.loadCategories()).size(), 1);
}

TEST(CuratedPartition, ListsInTheReadersLanguagesComeFirstByExactCode)
{
    // Covers a list in two languages, one without any, and the near pair "pt-BR" and "pt".
    const QList<CuratedList> lists = {
        listIn("fr_en", {"fr", "en"}), listIn("none", {}),   listIn("de", {"de"}),
        listIn("br", {"pt-BR"}),       listIn("pt", {"pt"}),
    };
    // Both halves keep the input order. A list matches if one of its languages does, so "fr_en"
    // counts for {"en"}; "pt" does not match "pt-BR"; a list without languages, or a reader
    // without any, goes to the others.
    const struct
    {
        QSet<QString> languages;
        QStringList mine;
        QStringList others;
    } cases[] = {
        {{"en"}, {"fr_en"}, {"none", "de", "br", "pt"}},
        {{"fr", "de"}, {"fr_en", "de"}, {"none", "br", "pt"}},
        {{"pt"}, {"pt"}, {"fr_en", "none", "de", "br"}},
        {{}, {}, {"fr_en", "none", "de", "br", "pt"}},
    };
    for (const auto& c : cases) {
        const CuratedListPartition split = partitionCuratedListsByLanguage(lists, c.languages);
        EXPECT_EQ(ids(split.inUserLanguages), c.mine) << c.mine.join(',').toStdString();
        EXPECT_EQ(ids(split.otherLanguages), c.others) << c.mine.join(',').toStdString();
    }
}

// The lists that ship: each read by the strict reader, each ISBN a valid ISBN-13 once per list,
// every category's lists present, titles and descriptions in every interface language.
TEST(ShippedCuratedLists, EveryListReadsStrictlyWithValidIsbnsInEveryLanguage)
{
    // Weighs the digits 1, 3, 1, 3 and so on from the left; the sum must be a multiple of 10. For
    // 9780306406157 that is 34 + 3 * 22 = 100. The length is checked first because the loop
    // indexes 13 characters.
    const auto validIsbn13 = [](const QString& isbn) {
        if (isbn.size() != 13)
            return false;
        int sum = 0;
        for (int i = 0; i < 13; ++i) {
            if (!isbn[i].isDigit())
                return false;
            sum += isbn[i].digitValue() * (i % 2 == 0 ? 1 : 3);
        }
        return sum % 10 == 0;
    };
    const QStringList languages{"en", "fr", "es", "de", "pt", "it", "tr", "bg"};
    // Compares the codes in sequence, so a missing or blank text fails, and so does an extra
    // language or another order than the one above.
    const auto inEveryLanguage = [&](const LanguageMap& texts) {
        QStringList codes;
        for (const auto& [code, text] : texts)
            if (!text.trimmed().isEmpty())
                codes.append(code);
        return codes == languages;
    };

    CuratedListsService& service = CuratedListsService::instance();
    const QList<CuratedCategory> categories =
        vellumora::testing::awaitTask(service.loadCategories());
    // Stops here when too little is found, as the loops below would pass on an empty index.
    ASSERT_GE(categories.size(), 4);
    int lists = 0;
    std::set<QString> seenIds;
    for (const CuratedCategory& category : categories) {
        EXPECT_TRUE(inEveryLanguage(category.title)) << category.id.toStdString();
        const QList<CuratedList> read =
            vellumora::testing::awaitTask(service.loadListsForCategory(category));
        // Unreadable lists are left out silently, so only the difference in count reveals one.
        EXPECT_EQ(read.size(), category.lists.size())
            << category.id.toStdString() << ": a list id names no readable file";
        for (const CuratedList& list : read) {
            ++lists;
            const std::string name = list.id.toStdString();
            // This set spans all categories, while the ISBN set below is new for each list: a book
            // may appear in several lists, a list in only one category.
            EXPECT_TRUE(seenIds.insert(list.id).second) << name << " is in two categories";
            EXPECT_TRUE(inEveryLanguage(list.title)) << name;
            EXPECT_TRUE(inEveryLanguage(list.description)) << name;
            EXPECT_FALSE(list.contentLanguages.isEmpty()) << name;
            // The split compares exact codes, so a list marked "pt-BR" would not reach a reader
            // who has "pt".
            for (const QString& code : list.contentLanguages)
                EXPECT_FALSE(code.contains(QLatin1Char('-'))) << name << ": bare codes only";
            EXPECT_GE(list.books.size(), 10) << name;
            EXPECT_LE(list.books.size(), 50) << name;
            EXPECT_FALSE(list.coverUrl) << name << ": the cards need no remote picture";
            std::set<QString> isbns;
            for (const CuratedBook& book : list.books) {
                EXPECT_TRUE(validIsbn13(book.isbn)) << name << " " << book.isbn.toStdString();
                EXPECT_TRUE(isbns.insert(book.isbn).second)
                    << name << " " << book.isbn.toStdString();
                // An ASSERT, because the next check dereferences the note.
                ASSERT_TRUE(book.note) << name << " " << book.isbn.toStdString();
                // Greater than 0, since a separator at the very start would leave no title in
                // front of it.
                EXPECT_TRUE(book.note->indexOf(QStringLiteral(" - ")) > 0)
                    << name << ": notes read \"Title - Author\"";
            }
        }
    }
    EXPECT_GE(lists, 12);
}
