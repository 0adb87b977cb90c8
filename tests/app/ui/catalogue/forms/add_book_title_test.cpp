// The add form's title completion over the real core: a picked result fills the form (over what
// was typed) without looking its ISBN up, through the edition picker when the search held other
// editions of the work; saving waits while a title search is due.

#include "app/ui/catalogue/forms/add_book_fixture.h"

using namespace vellumora;
using namespace vellumora::testing;

namespace {

// The first and third results are one work, though case and author order differ. Only the third
// has an ISBN, a year and a cover, so a form holding those was filled from it. Its "authors" list
// names two people where "author" names one, which shows which of the two the form reads.
const char* kSaltRoad = R"([
    {"title": "The Salt Road", "author": "Mara Quill", "source": "OpenLibrary"},
    {"title": "Salt", "author": "Ode Brine", "publisher": "Independently Published"},
    {"title": "the salt road", "author": "Quill, Mara", "publisher": "Gallimard",
     "cover_url": "http://covers.test/salt.jpg", "publication_year": 2001,
     "isbn": "978-2-07-036822-8", "summary": "Sel.", "authors": ["Mara Quill", "Ann Other"],
     "source": "BnF"}
])";

} // namespace

class AddBookTitle : public AddBookTest
{
protected:
    void SetUp() override
    {
        // Completion is switched on before a test calls form(), which is where the controller
        // comes from.
        AddBookTest::SetUp();
        titleCompletion = true;
    }
};

TEST_P(AddBookTitle, APickWithOtherEditionsAsksThePickerAndFillsWithoutALookUp)
{
    searchAnswers["The Salt Road"] = kSaltRoad;
    // The same pick runs twice, first taking an edition and then dismissing the picker. Each pass
    // clears the cache and builds a new form, so the second one searches again and starts from its
    // own typed values.
    for (const bool choose : {true, false}) {
        searchCache.clearForTests();
        auto f = form();
        TitleCompletion* titles = f->titleCompletion();
        ASSERT_NE(titles, nullptr);
        // These two values tell the passes apart: a chosen edition overwrites them, a dismissed
        // picker leaves them.
        f->setPublisher("Mine");
        f->setYear("1999");
        f->setTitle("The Salt Road");
        EXPECT_FALSE(f->canSave()) << "a title search is due";
        // The test moves these timers itself, so the search falls due without a real delay. The
        // answer still arrives through the event loop, hence the wait on the next line.
        titleTimers.advance(500);
        ASSERT_TRUE(QTest::qWaitFor([&] { return titles->options().size() == 2; }, 5000));
        EXPECT_TRUE(f->canSave());

        // The picked title is set at once; the other fields wait for the picker.
        f->chooseTitleOption(0);
        EXPECT_EQ(f->title(), "The Salt Road");
        EditionPickerModel* picker = titles->editionPicker();
        ASSERT_NE(picker, nullptr);
        EXPECT_EQ(picker->count(), 2);
        // The edition with a publisher and an ISBN leads, although it is the last result in the
        // answer.
        EXPECT_EQ(picker->editions().first().toMap().value("publisher"), "Gallimard");
        if (!choose) {
            picker->dismiss();
            ASSERT_TRUE(QTest::qWaitFor([&] { return !titles->editionPicker(); }, 2000));
            EXPECT_EQ(f->publisher(), "Mine");
            EXPECT_EQ(f->year(), "1999");
            EXPECT_TRUE(f->isbn().isEmpty());
            continue;
        }
        picker->select();
        ASSERT_TRUE(QTest::qWaitFor([&] { return f->publisher() == "Gallimard"; }, 2000));
        // The title now follows the edition's own spelling, in lower case, replacing the one set
        // by the pick.
        EXPECT_EQ(f->title(), "the salt road");
        EXPECT_EQ(f->authorField()->authors(), QStringList({"Mara Quill", "Ann Other"}));
        EXPECT_EQ(f->isbn(), "978-2-07-036822-8");
        EXPECT_EQ(f->publisher(), "Gallimard");
        EXPECT_EQ(f->year(), "2001");
        EXPECT_EQ(f->summary(), "Sel.");
        EXPECT_EQ(f->coverAddress(), "http://covers.test/salt.jpg");
        // The wait runs 300 ms past the ISBN delay, so a look-up scheduled by the fill would have
        // been counted by now. Hits are counted under the bare digits, while the form keeps the
        // hyphens.
        QTest::qWait(AddBookController::kIsbnDelayMs + 300);
        EXPECT_EQ(lookups("9782070368228"), 0) << "the picked ISBN is not looked up";
        EXPECT_FALSE(f->fetchingDetails());
        EXPECT_TRUE(f->canSave());
    }
}

TEST_P(AddBookTitle, APickWithoutOtherEditionsFillsAtOnce)
{
    // The same answer is stored under "Salt" only, so the title picked below has no search of its
    // own to take editions from.
    searchAnswers["Salt"] = kSaltRoad;
    auto f = form();
    TitleCompletion* titles = f->titleCompletion();
    f->setTitle("Sa");
    EXPECT_TRUE(f->canSave()) << "two characters search nothing";
    f->setTitle("Salt");
    titleTimers.advance(500);
    ASSERT_TRUE(QTest::qWaitFor([&] { return titles->options().size() == 2; }, 5000));
    const QVariantMap row = titles->options().first().toMap();
    EXPECT_EQ(row.value("detail"), "Mara Quill");
    // The source travels as "OpenLibrary" and is shown in its short form.
    EXPECT_EQ(row.value("tile").toMap().value("sourceLabel"), "OL");

    // Nothing was searched under the picked title itself: no picker.
    f->chooseTitleOption(0);
    EXPECT_EQ(titles->editionPicker(), nullptr);
    EXPECT_EQ(f->title(), "The Salt Road");
    EXPECT_EQ(f->authorField()->authors(), QStringList({"Mara Quill"}));
    EXPECT_TRUE(f->isbn().isEmpty());

    // A search still waiting when the form goes is dropped.
    f->setTitle("Salt Ro");
    f->discard();
    // Discarding leaves no timer behind: the count is zero although the timers were not advanced
    // after the last title.
    EXPECT_FALSE(titles->searching());
    EXPECT_EQ(titleTimers.pendingCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Modes, AddBookTitle, kBothModes, modeName);
