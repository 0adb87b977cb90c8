// The text rules of the audiobook search: the normalisation both sides of a title comparison go
// through, the title match, what the catalogue is sent, and the readers of the services' answers.

#include "services/audiobooks/audiobook_matching.h"
#include "services/audiobooks/audiobook_parsers.h"

#include "app/support/audiobook_services.h"

#include <gtest/gtest.h>

using namespace vellumora;
using Json = nlohmann::ordered_json;
using vellumora::testing::AudiobookServices;

namespace {

// The parse time is fixed so that the stamps of a resource can be compared exactly. It names no
// time zone, and the JSON form tested at the end writes it without an offset.
const QDateTime kAudiobookParseTime(QDate(2025, 3, 1), QTime(10, 0));

// A comparison form is lower case, has its accents folded and one leading article cut off, and
// turns each run of other characters into one space. The article is cut as a plain prefix with no
// check for a word end, so the order in which articles are tried shows in the result: "Une vie"
// loses "un" and leaves "e vie". Such a form can be compared with another one, but is not fit for
// display.
TEST(AudiobookMatchingTest, NormalizationForComparison)
{
    const std::pair<const char*, const char*> cases[] = {
        {"Alice in Wonderland", "lice in wonderland"}, // "a" is an article, even inside a word
        {"Les Châteaux", "s chateaux"},                // "le" comes before "les"
        {"LE GRAND VOYAGE", "grand voyage"},
        {"The Time Machine", "time machine"},
        {"An Ordinary Day", "n ordinary day"}, // "a" comes before "an"
        {"Une vie", "e vie"},
        {"L'Étranger", "etranger"},
        {"Ÿvonne ð", "yvonne e"}, // table letters, "ð" becoming "e"
        {"Ýes", "yes"},           // "Ý" is not in the table, but lower-cased it is
        {"Crime & Punishment!", "crime punishment"},
        {"  War,\tand   Peace  ", "war and peace"},
        {"Straße", "stra e"}, // letters outside the table are no word characters
        {"Moby-Dick; or, The Whale", "moby dick or the whale"},
    };
    for (const auto& [input, expected] : cases) {
        EXPECT_EQ(AudiobookMatching::normalizeForComparison(QString::fromUtf8(input)),
                  QString::fromUtf8(expected))
            << input;
    }
}

TEST(AudiobookMatchingTest, TitleSentToTheCatalogueAndAuthorsLastName)
{
    // Unlike the comparison form, this one keeps case and accents and cuts an article only when
    // white space follows it, so "Alice" stays whole. At most one article goes: "Des souris et des
    // hommes" keeps its second "des".
    const std::pair<const char*, const char*> titles[] = {
        {"Les Châteaux", "Châteaux"},
        {"Le Grand Voyage", "Grand Voyage"},
        {"An Example", "Example"},
        {"Anna Karenina", "Anna Karenina"},
        {"the  Odyssey ", "Odyssey"},
        {"Alice", "Alice"},
        {"Des souris et des hommes", "souris et des hommes"},
    };
    for (const auto& [input, expected] : titles) {
        EXPECT_EQ(AudiobookMatching::normalizeTitle(QString::fromUtf8(input)),
                  QString::fromUtf8(expected));
    }
    // The last name is whatever follows the last space, with no regard for a comma. After a
    // trailing space nothing follows, so the result is empty and callers must be ready for a name
    // without content.
    EXPECT_EQ(AudiobookMatching::extractLastName("Given Family"), "Family");
    EXPECT_EQ(AudiobookMatching::extractLastName("Family, Given"), "Given");
    EXPECT_EQ(AudiobookMatching::extractLastName("Homer"), "Homer");
    EXPECT_EQ(AudiobookMatching::extractLastName("Jules Verne "), "");
}

TEST(AudiobookMatchingTest, TitleMatch)
{
    struct Case
    {
        const char* query;
        const char* candidate;
        bool match;
    };
    // Equal texts match, even two empty ones. A contained text matches if it is long enough: "war"
    // has 3 characters against 0.7 × 17 = 11.9. Otherwise the words of three or more characters
    // decide, by the share of the query's words that are held and by shared words over all
    // distinct words. "time machine" holds 2 of 2 and 2 / 4 against "the time machine an
    // invention", but only 1 of 2 and 1 / 3 against "the machine".
    const Case cases[] = {
        {"time machine", "time machine", true},
        {"the war of the worlds", "war of the worlds", true},    // contained, 17 ≥ 0.7 × 21
        {"war of the worlds", "war", false},                     // contained but too short
        {"time machine", "the time machine an invention", true}, // both long words held
        {"time machine", "the machine", false},
        {"war peace love", "war peace hate", true},             // 2 of 3 and one other: 0.67, 0.5
        {"war peace love", "war dreams", false},                // 1 of 3
        {"war peace love", "war peace fear hate dread", false}, // I / U = 2 / 6
        {"it", "it happened", false}, // no word longer than two characters
        {"", "", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AudiobookMatching::isTitleMatch(c.query, c.candidate), c.match)
            << c.query << " / " << c.candidate;
    }
    // Both sides of the comparison of a title with a leading article go through the same rule.
    const QString query = AudiobookMatching::normalizeForComparison("Les Châteaux");
    // Both titles become "s chateaux": the accent is folded and the same two letters are cut on
    // each side, so the texts are equal.
    EXPECT_TRUE(AudiobookMatching::isTitleMatch(
        query, AudiobookMatching::normalizeForComparison("Les Chateaux")));
}

TEST(AudiobookMatchingTest, ArchiveQuerySyntaxIsEscaped)
{
    // A backslash before each special character keeps the title inside the group the query puts it
    // in. Without it, the ")" would close that group and "collection:x" would become a filter of
    // its own. Letters and spaces pass unchanged.
    EXPECT_EQ(AudiobookMatching::escapeArchiveQuery("War) OR (collection:x"),
              "War\\) OR \\(collection\\:x");
    // The backslash is escaped as well, and just once. Replacing it after the other characters
    // would double the backslashes added for them.
    EXPECT_EQ(AudiobookMatching::escapeArchiveQuery("Who? \"Me\" * ~ \\"),
              "Who\\? \\\"Me\\\" \\* \\~ \\\\");
    // Codes are looked up without regard to case, and a code with no known name is passed on as it
    // stands.
    EXPECT_EQ(AudiobookMatching::archiveLanguageName("FR"), "French");
    EXPECT_EQ(AudiobookMatching::archiveLanguageName("eo"), "eo");
    EXPECT_EQ(AudiobookMatching::catalogueLanguageName("pt"), "portuguese");
}

TEST(AudiobookParsersTest, CatalogueBookByLanguageAndTitle)
{
    // All three titles normalise to "time machine", so the language alone decides which book is
    // returned.
    const Json books = Json::array(
        {AudiobookServices::librivoxBook("11", "The Time Machine", "German", "x"),
         AudiobookServices::librivoxBook("12", "Time Machine", "Brazilian Portuguese", "y", "600"),
         AudiobookServices::librivoxBook("13", "The Time Machine", "English", "z", "n/a")});
    const QByteArray body = QByteArray::fromStdString(AudiobookServices::librivoxAnswer(books));

    // "pt" becomes "portuguese", which is found inside "Brazilian Portuguese". A test for equal
    // names would miss this book.
    const auto pt = AudiobookParsers::parseLibriVoxResponse(
        body, 7, "The Time Machine", QStringLiteral("pt"), kAudiobookParseTime);
    ASSERT_TRUE(pt);
    EXPECT_EQ(pt->sourceId, "12");
    EXPECT_EQ(pt->durationSeconds, 600); // a text that reads as an integer
    EXPECT_EQ(pt->rssUrl, "y");
    EXPECT_EQ(pt->bookId, 7);

    const auto en = AudiobookParsers::parseLibriVoxResponse(
        body, 7, "The Time Machine", QStringLiteral("en"), kAudiobookParseTime);
    ASSERT_TRUE(en);
    EXPECT_EQ(en->sourceId, "13");
    // "n/a" is no integer, so the duration stays unset, but the book is still returned.
    EXPECT_FALSE(en->durationSeconds);
    EXPECT_FALSE(AudiobookParsers::parseLibriVoxResponse(
        body, 7, "The Time Machine", QStringLiteral("fr"), kAudiobookParseTime));

    // A book without a language fits every language.
    Json unnamed = AudiobookServices::librivoxBook("14", "The Time Machine", "", "w");
    // The helper writes the field even for an empty language, so it is erased to make it absent.
    unnamed.erase("language");
    const auto fr = AudiobookParsers::parseLibriVoxResponse(
        QByteArray::fromStdString(AudiobookServices::librivoxAnswer(Json::array({unnamed}))), 7,
        "The Time Machine", QStringLiteral("fr"), kAudiobookParseTime);
    ASSERT_TRUE(fr);
    EXPECT_FALSE(fr->language);

    // Each of these answers counts as "nothing found", not as a failure, even when it is blank or
    // no JSON at all.
    for (const char* nothing : {"", "not json", "[]", R"({"books":[]})", R"({"error":"x"})"})
        EXPECT_FALSE(
            AudiobookParsers::parseLibriVoxResponse(nothing, 7, "X", {}, kAudiobookParseTime));
    // A title of the wrong type is a failure, so a caller can tell it from an empty answer. The
    // exception type matters: the JSON library's own exceptions do not derive from
    // std::runtime_error, so one of them leaking out would fail this check.
    EXPECT_THROW(AudiobookParsers::parseLibriVoxResponse(R"({"books":[{"title":5}]})", 7, "X", {},
                                                         kAudiobookParseTime),
                 std::runtime_error);
}

TEST(AudiobookParsersTest, ChapterFeed)
{
    // Each row is title, audio address and duration. Durations are added up from their
    // colon-separated pieces: "1:02:03" is 3600 + 120 + 3 = 3723 s, and in "05:4x" the unreadable
    // seconds count as 0, which leaves 5 × 60 = 300 s.
    const std::string xml = AudiobookServices::feedXml({
        {"<![CDATA[01 - Chapter One]]>", "http://h/1.mp3", "1:02:03"},
        {"02 - Pride &amp; Prejudice", "http://h/2.mp3", "754"}, // one piece: 0 s
        {"03 - Skipped, no audio", "", "10:00"},
        {"", "http://h/4.mp3", ""}, // empty title, no duration
        {"  <![CDATA[ 05 - <b>Bold</b> ]]>  ", "http://h/5.mp3", "05:4x"},
    });
    const QList<AudioChapter> chapters =
        AudiobookParsers::parseChapterFeed(QByteArray::fromStdString(xml));
    // The assertion stops the test here on a wrong count, before the indexing below could run past
    // the end.
    ASSERT_EQ(chapters.size(), 4);
    EXPECT_EQ(chapters[0].id, "ch_0");
    EXPECT_EQ(chapters[0].title, "01 - Chapter One");
    EXPECT_EQ(chapters[0].durationSeconds, 3723);
    EXPECT_EQ(chapters[1].title, "02 - Pride & Prejudice");
    EXPECT_EQ(chapters[1].durationSeconds, 0);
    // A duration of 0 is a value and prints as "00:00". A chapter with no duration at all prints
    // "--:--", as in the French site's chapters below.
    EXPECT_EQ(chapters[1].formattedDuration(), "00:00");
    // The kept items are numbered without the skipped one.
    EXPECT_EQ(chapters[2].id, "ch_2");
    EXPECT_EQ(chapters[2].index, 2);
    EXPECT_EQ(chapters[2].url, "http://h/4.mp3");
    // An empty title element stays an empty title. The made-up name further down is for a missing
    // element only.
    EXPECT_EQ(chapters[2].title, "");
    EXPECT_EQ(chapters[3].title, "05 - <b>Bold</b>");
    EXPECT_EQ(chapters[3].durationSeconds, 300);

    // An item without a title element is named by its position.
    const QList<AudioChapter> untitled = AudiobookParsers::parseChapterFeed(
        R"(<rss><channel><item><enclosure url="http://h/a.mp3"/></item></channel></rss>)");
    ASSERT_EQ(untitled.size(), 1);
    EXPECT_EQ(untitled[0].title, "Chapter 1");

    // Broken XML fails as a whole instead of returning the chapters read so far.
    EXPECT_THROW(AudiobookParsers::parseChapterFeed("<rss><item><title>x</item>"),
                 std::runtime_error);
}

TEST(AudiobookParsersTest, FrenchSitePostAndItsChapters)
{
    // A match without audio stands before the one with audio, so stopping at the first match would
    // give the wrong post. The third post also covers the fallbacks: its stream is empty, so
    // download_url is used, and its duration is text in milliseconds, 3723000 / 1000 = 3723 s.
    const Json posts = Json::array({
        AudiobookServices::litteraturePost(1, "Le Tour du monde (sans audio)", Json::object()),
        AudiobookServices::litteraturePost(2, "Le Tour du monde en 80 jours", Json::object()),
        AudiobookServices::litteraturePost(
            3, "Jules Verne &#8211; Le Tour du monde en 80&nbsp;jours",
            Json{{"stream", ""},
                 {"download_url", "https://h/tour.m4a"},
                 {"duration", "3723000"},
                 {"items", Json::array({"101:Chapitre 1 : Le pari", "Sans titre", 17})}}),
    });
    const Json* post =
        AudiobookParsers::findBestLitteratureMatch(posts, "Le Tour du monde en 80 jours");
    ASSERT_TRUE(post);
    EXPECT_EQ((*post)["id"], 3); // the matching post with audio wins over the first match
    const AudioResource resource = AudiobookParsers::litteratureResource(
        *post, 9, "Le Tour du monde en 80 jours", kAudiobookParseTime);
    EXPECT_EQ(resource.title, QString::fromUtf8("Jules Verne – Le Tour du monde en 80 jours"));
    EXPECT_EQ(resource.language, "French");
    EXPECT_EQ(resource.streamUrl, "https://h/tour.m4a");
    EXPECT_EQ(resource.durationSeconds, 3723);
    ASSERT_TRUE(resource.chapters);
    ASSERT_EQ(resource.chapters->size(), 3);
    // An item is split at its first colon only, so the title keeps the colon it contains. With no
    // colon the whole text is the id, and the title is made from the position counted from 1.
    EXPECT_EQ(resource.chapters->at(0).id, "101");
    EXPECT_EQ(resource.chapters->at(0).title, "Chapitre 1 : Le pari");
    EXPECT_EQ(resource.chapters->at(1).id, "Sans titre");
    EXPECT_EQ(resource.chapters->at(1).title, "Chapitre 2");
    EXPECT_EQ(resource.chapters->at(2).id, "17");
    EXPECT_EQ(resource.chapters->at(2).url, "");
    EXPECT_EQ(resource.chapters->at(2).formattedDuration(), "--:--");

    // Without a post with audio, the first matching one.
    const Json silent = Json::array({posts[1]});
    EXPECT_EQ(
        (*AudiobookParsers::findBestLitteratureMatch(silent, "Le Tour du monde en 80 jours"))["id"],
        2);
    EXPECT_FALSE(AudiobookParsers::findBestLitteratureMatch(posts, "Vingt mille lieues"));

    // Markup in a title is read as HTML and kept as its text alone.
    const Json marked = AudiobookServices::litteraturePost(
        4, "<em>Le Tour</em> du monde<img src=x onerror=alert(1)><script>x()</script>",
        Json::object());
    // The content of a script element is dropped along with its tags, so "x()" does not reach the
    // title.
    EXPECT_EQ(AudiobookParsers::litteratureResource(marked, 9, "T", kAudiobookParseTime).title,
              "Le Tour du monde");
}

TEST(AudiobookParsersTest, ArchiveFirstDocument)
{
    httplib::Request req;
    // The second document carries the title asked for, yet the first is returned: the reader goes
    // by the order of the answer. The language is a list here, of which the first entry is kept.
    const Json docs = Json::array({Json{{"identifier", "unrelated_item"},
                                        {"title", "Something Else Entirely"},
                                        {"creator", "A Reader"},
                                        {"runtime", "1:02:03"},
                                        {"language", Json::array({"eng", "fre"})}},
                                   Json{{"identifier", "the_book"}, {"title", "The Book"}}});
    const auto found = AudiobookParsers::parseArchiveResponse(
        QByteArray::fromStdString(AudiobookServices::archiveAnswer(req, docs).dump()), 4,
        "The Book", kAudiobookParseTime);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->sourceId, "unrelated_item"); // no title check
    EXPECT_EQ(found->language, "eng");
    EXPECT_EQ(found->durationSeconds, 3723);
    EXPECT_EQ(found->narrator, "A Reader");
    EXPECT_TRUE(found->streamUrl->endsWith("/details/unrelated_item"));

    // 12 × 60 + 34 = 754. An unreadable piece counts as 0, so "x:1:2" is 60 + 2 = 62. A text
    // without a colon gives no value here, whereas the feed reader turns it into 0.
    EXPECT_EQ(AudiobookParsers::parseArchiveRuntime("12:34"), 754);
    EXPECT_EQ(AudiobookParsers::parseArchiveRuntime("x:1:2"), 62);
    EXPECT_FALSE(AudiobookParsers::parseArchiveRuntime("754"));
    EXPECT_FALSE(AudiobookParsers::parseArchiveRuntime(754));
    EXPECT_THROW(AudiobookParsers::parseArchiveResponse("<html>", 4, "x", kAudiobookParseTime),
                 std::exception);
    // The creator has to be text, while the language may be a list. A list of creators is a
    // failure, not an unknown narrator.
    EXPECT_THROW(AudiobookParsers::parseArchiveResponse(
                     R"({"response":{"docs":[{"identifier":"a","creator":["x"]}]}})", 4, "x",
                     kAudiobookParseTime),
                 std::runtime_error);
    EXPECT_FALSE(AudiobookParsers::parseArchiveResponse(R"({"response":{"docs":[]}})", 4, "x",
                                                        kAudiobookParseTime));
}

TEST(AudioResourceTest, JsonFormAndDurations)
{
    // Hours are not split off: 3720 s prints as 62 minutes.
    AudioChapter chapter{"ch_0", "One", "http://h/1.mp3", 3720, 0};
    EXPECT_EQ(chapter.formattedDuration(), "62:00");
    chapter.durationSeconds = 754;
    EXPECT_EQ(chapter.formattedDuration(), "12:34");
    AudioResource resource;
    resource.bookId = 3;
    resource.source = AudioSource::archive;
    resource.sourceId = "id";
    resource.title = "T";
    resource.createdAt = resource.updatedAt = kAudiobookParseTime;
    const Json json = resource.toJson();
    std::vector<std::string> keys;
    for (const auto& [key, value] : json.items())
        keys.push_back(key);
    // The ordered JSON type keeps insertion order, so this compares the sequence of the keys too.
    // Values that were not set are written as null, not left out.
    EXPECT_EQ(keys, (std::vector<std::string>{"book_id", "source", "source_id", "title", "language",
                                              "duration_seconds", "stream_url", "rss_url",
                                              "narrator", "chapters", "created_at", "updated_at"}));
    EXPECT_EQ(json["source"], "archive");
    EXPECT_TRUE(json["chapters"].is_null());
    EXPECT_EQ(json["created_at"], "2025-03-01T10:00:00.000");
    // The text form carries the type name in front, while the JSON above holds the bare "archive",
    // so the two cannot be swapped.
    EXPECT_EQ(audioSourceText(AudioSource::litteratureaudio), "AudioSource.litteratureaudio");
    EXPECT_EQ(audioSourceLabel(AudioSource::litteratureaudio),
              QString::fromUtf8("Littérature Audio"));
}

} // namespace
