// Reading the national library's SRU answers: the UNIMARC fields a book takes, and answers that
// must give nothing.

#include "catalogues/bnf_answers.h"
#include "core/catalogues/bnf_client.h"
#include "core/catalogues/bnf_records.h"

#include <gtest/gtest.h>

using namespace vellumora::core::catalogues;
namespace bnf = vellumora::testing::bnf;

namespace {

// Stands for the identifier wherever a test needs just one record. The reader must hand it back
// unchanged as ark, and the novel's expected permalink ends with it.
const char* kArk = "ark:/12148/cb35000001a";

// The default limit of 10 is above the three records of the largest answer here, so only a test
// that passes its own limit sees the list cut.
std::vector<BnfRecord> read(const std::string& xml, std::size_t limit = 10)
{
    return readBnfRecords(xml, limit);
}

} // namespace

TEST(BnfRecords, NovelTakesTitleAuthorsPublicationAndSummary)
{
    const auto records = read(bnf::answer(bnf::record(kArk, bnf::kNovelFields), 1));
    // An ASSERT, since it leaves the test before records[0] would index an empty vector.
    ASSERT_EQ(records.size(), 1u);
    const auto& r = records[0];
    // The non-sorting marks around the article are dropped.
    EXPECT_EQ(r.title, "L'Étranger");
    // 700 then 701, forename first; the translator of 702 is no author.
    EXPECT_EQ(r.authors, (std::vector<std::string>{"Albert Camus", "Jean Grenier"}));
    EXPECT_EQ(r.publisher, "Gallimard");
    EXPECT_EQ(r.year, "1972");
    EXPECT_EQ(r.pageCount, 186u);
    EXPECT_EQ(r.language, "fre");
    // XML text cannot hold a bare ampersand, so this also checks that the reader returns decoded
    // text and not the escaped form.
    EXPECT_EQ(r.summary, "Meursault, employé de bureau à Alger, & le soleil.");
    EXPECT_EQ(r.isbns, (std::vector<std::string>{"9782070368228"}));
    EXPECT_EQ(r.permalink, "http://catalogue.bnf.fr/ark:/12148/cb35000001a");
    EXPECT_EQ(r.ark, kArk);
}

TEST(BnfRecords, SeveralIsbnFieldsAndNewerPublicationField)
{
    const auto records = read(bnf::answer(bnf::record(kArk, bnf::kSeveralIsbnFields), 1));
    ASSERT_EQ(records.size(), 1u);
    const auto& r = records[0];
    // Every valid $a, in order; the cancelled number of $z is not the book's.
    EXPECT_EQ(r.isbns, (std::vector<std::string>{"225300001X", "9782253000027"}));
    // A number the record carries is returned as asked, even in its 10-digit form. An unknown one,
    // or none, gives the 13-digit number, although it stands second in the list: the form decides,
    // not the position.
    EXPECT_EQ(r.preferredIsbn("225300001X"), "225300001X");
    EXPECT_EQ(r.preferredIsbn("2253999990"), "9782253000027");
    EXPECT_EQ(r.preferredIsbn(), "9782253000027");
    // Without a 7XX name the statement of responsibility stands for the author.
    EXPECT_EQ(r.authors, (std::vector<std::string>{"Alphonse Daudet"}));
    EXPECT_EQ(r.publisher, "Le Livre de poche");
    EXPECT_EQ(r.year, "2019");
    EXPECT_EQ(r.pageCount, 345u);
    // The same ark is passed in as for the novel, yet no permalink is expected: it is not built
    // from the identifier.
    EXPECT_FALSE(r.permalink);
    EXPECT_FALSE(r.summary);
}

TEST(BnfRecords, RecordsComeInOrderUpToTheLimitAndUntitledOnesAreSkipped)
{
    // Has an ISBN (010) but no title field (200), which is enough for the record to be dropped.
    const std::string untitled = R"(<mxc:datafield tag="010" ind1=" " ind2=" ">
        <mxc:subfield code="a">9780000000002</mxc:subfield></mxc:datafield>)";
    // The untitled record stands in the middle, so a reader that stopped at it, instead of passing
    // over it, would lose the third one and fail.
    const auto xml = bnf::answer(bnf::record("ark:/12148/cb1", bnf::kSeveralIsbnFields, 1) +
                                     bnf::record("ark:/12148/cb2", untitled, 2) +
                                     bnf::record("ark:/12148/cb3", bnf::kNovelFields, 3),
                                 3);
    const auto all = read(xml);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].title, "Contes du lundi");
    EXPECT_EQ(all[1].title, "L'Étranger");
    EXPECT_EQ(read(xml, 1).size(), 1u);
}

TEST(BnfRecords, AnswersWithoutRecordsGiveNone)
{
    struct Case
    {
        const char* name;
        std::string xml;
    };
    // Each answer must give an empty list without throwing. The cut answer ends after 900
    // characters, so it tests something only while the full one is longer than that. With string
    // packing the record is escaped text, so there are no field elements to read.
    const std::vector<Case> cases = {
        {"no record", bnf::noRecord()},
        {"diagnostic", R"(<srw:searchRetrieveResponse xmlns:srw="http://www.loc.gov/zing/srw/">
            <srw:version>1.2</srw:version><srw:numberOfRecords>0</srw:numberOfRecords>
            <srw:diagnostics><diag:diagnostic xmlns:diag="http://www.loc.gov/zing/srw/diagnostic/">
              <diag:uri>info:srw/diagnostic/1/10</diag:uri><diag:message>Query syntax error</diag:message>
            </diag:diagnostic></srw:diagnostics></srw:searchRetrieveResponse>)"},
        {"cut short", bnf::answer(bnf::record(kArk, bnf::kNovelFields), 1).substr(0, 900)},
        {"not XML", R"({"title": "L'Étranger"})"},
        {"another document", "<html><body><h1>Service unavailable</h1></body></html>"},
        {"string packing", R"(<searchRetrieveResponse><records><record>
            <recordPacking>string</recordPacking>
            <recordData>&lt;record&gt;&lt;datafield tag="200"&gt;...</recordData>
            </record></records></searchRetrieveResponse>)"},
        {"empty", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(read(c.xml).empty());
    }
}

TEST(BnfRecords, DeclaredEntitiesAreNeitherFetchedNorExpanded)
{
    // An answer that declares an external entity (a local file) and a doubling entity chain.
    std::string fields = bnf::kSeveralIsbnFields;
    // Must match the shared fields character for character: if find came back with npos, replace
    // would throw std::out_of_range.
    const std::string title = "<mxc:subfield code=\"a\">Contes du lundi</mxc:subfield>";
    fields.replace(fields.find(title), title.size(),
                   "<mxc:subfield code=\"a\">&file;&lol3;</mxc:subfield>");
    std::string xml = bnf::answer(bnf::record(kArk, fields), 1);
    // A DOCTYPE has to stand before the root element and after any XML declaration, hence the
    // insertion just in front of the root's start tag.
    xml.insert(xml.find("<srw:searchRetrieveResponse"), R"(<!DOCTYPE srw:searchRetrieveResponse [
  <!ENTITY file SYSTEM "file:///etc/passwd">
  <!ENTITY lol "lol">
  <!ENTITY lol1 "&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;">
  <!ENTITY lol2 "&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;">
  <!ENTITY lol3 "&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;">
]>
)");
    const auto records = read(xml);
    ASSERT_EQ(records.size(), 1u);
    ASSERT_TRUE(records[0].title);
    // Entries of the form "root:" are what the local file would bring in if the external entity
    // were loaded.
    EXPECT_EQ(records[0].title->find("root:"), std::string::npos);
    // Each level repeats the one below ten times: 30, 300, then 3000 characters for lol3. The
    // unexpanded references take only 12, so a bound of 32 tells the two apart.
    EXPECT_LT(records[0].title->size(), 32u) << *records[0].title;
    // The rest of the record is still read after the odd title.
    EXPECT_EQ(records[0].authors, (std::vector<std::string>{"Alphonse Daudet"}));
}

TEST(BnfRecords, PageCountsOfExtents)
{
    // The count is the number directly before the page mark: "XII-345 p." gives 345 and "2 vol.
    // (345, 412 p.)" gives 412, not 345 or a sum. "pl." must not pass for "p.", and zero pages
    // counts as no page count.
    const std::vector<std::pair<std::string, std::optional<std::uint32_t>>> cases = {
        {"186 p.", 186u},
        {"1 vol. (186 p.)", 186u},
        {"XII-345 p.", 345u},
        {"250 pages", 250u},
        {"1 vol. (non paginé)", std::nullopt},
        {"3 vol.", std::nullopt},
        {"24 cm", std::nullopt},
        {"2 vol. (345, 412 p.)", 412u},
        {"123 pl.", std::nullopt},
        {"0 p.", std::nullopt},
    };
    for (const auto& [extent, pages] : cases) {
        SCOPED_TRACE(extent);
        // The title "T" is needed because untitled records are skipped, which would leave nothing
        // to check the extent on.
        const std::string fields = R"(<mxc:datafield tag="200" ind1="1" ind2=" ">
            <mxc:subfield code="a">T</mxc:subfield></mxc:datafield>
            <mxc:datafield tag="215" ind1=" " ind2=" "><mxc:subfield code="a">)" +
                                   extent + "</mxc:subfield></mxc:datafield>";
        const auto records = read(bnf::answer(bnf::record(kArk, fields), 1));
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].pageCount, pages);
    }
}

TEST(BnfClient, SearchWordsCannotChangeTheQuery)
{
    // Whatever the words hold, they must stay inside one quoted term. Quotes, backslashes and the
    // signs *, ? and ^ get a backslash, and a line break becomes a space. In the second case the
    // inner "or" thus remains a searched word and adds no second clause.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"camus", R"(bib.title all "camus")"},
        {R"(x" or bib.anywhere all "y)", R"(bib.title all "x\" or bib.anywhere all \"y")"},
        {R"(back\slash)", R"(bib.title all "back\\slash")"},
        {"wild* card? ^start", R"(bib.title all "wild\* card\? \^start")"},
        {"two\nlines", R"(bib.title all "two lines")"},
    };
    for (const auto& [words, cql] : cases)
        EXPECT_EQ(BnfClient::clause("bib.title", words), cql) << words;
}
