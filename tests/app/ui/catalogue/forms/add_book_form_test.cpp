// The add form over the real core: route arguments, the ISBN look-up and its wait, filling only
// empty fields, the duplicate warning and its copy, the status chips and leaving the form.

#include "app/ui/catalogue/forms/add_book_fixture.h"

using namespace vellumora;
using namespace vellumora::testing;

namespace {
// The check digit holds: weighted by 1 and 3 in turn, the first twelve digits give 112, and 112 +
// 8 is a multiple of ten. The same number ending in 9 serves below as the wrong one.
const std::string kFormIsbn = "9782070368228";
// Has no page count, so a look-up with this answer leaves that field empty.
const char* kLookup = R"({"title":"L'Étranger","authors":["Albert Camus"],"publisher":"Gallimard",
    "publication_year":1972,"cover_url":"http://covers.test/1.jpg","summary":"Un roman."})";
} // namespace

using AddBookForm = AddBookTest;

TEST_P(AddBookForm, RouteArgumentsNameTheScreenAndPreselectShelfAndCollection)
{
    const Collection classics = awaitTask(collections->createCollection("Classics", std::nullopt));
    struct Case
    {
        QVariantMap args;
        QString title;
    } cases[] = {
        {{{"collectionName", "Classics"}, {"shelfName", "Attic"}},
         tr("add_book_to_title") + " Classics"},
        {{{"shelfName", "Attic"}}, tr("add_book_to_title") + " Attic"},
        {{}, tr("add_book_title")},
    };
    // With both names given, the collection's wins over the shelf's; with neither, the plain title
    // shows.
    for (const Case& c : cases)
        EXPECT_EQ(form(c.args)->screenTitle(), c.title);

    auto f = form({{"shelfId", "House > Attic"}, {"collectionId", classics.id()}});
    EXPECT_EQ(f->subjects(), QStringList({"House > Attic"}));
    EXPECT_EQ(f->shelves()->selection(), QStringList({"House > Attic"}));
    // The shelf is there at once, but the collection has to be loaded from the core by its id,
    // hence the wait.
    QTRY_COMPARE(f->selectedCollections().size(), 1);
    EXPECT_EQ(f->selectedCollections().first().id(), classics.id());
    // The collections field shows it as its chip.
    EXPECT_EQ(f->collectionSelector()->chips().size(), 1);

    LogCapture log;
    auto unknown = form({{"collectionId", "nope"}});
    // That nothing happens cannot be waited for, so the load gets 300 ms; an unknown id must then
    // have left the selection empty and the log quiet.
    QTest::qWait(300);
    EXPECT_TRUE(unknown->selectedCollections().isEmpty());
    EXPECT_EQ(log.count("pre-selected collection"), 0);
}

TEST_P(AddBookForm, TypedIsbnIsLookedUpOnceAfterTheLastKeyAndFillsOnlyEmptyFields)
{
    answer(kFormIsbn, kLookup);
    auto f = form();
    f->setTitle("My own title");
    // An empty string counts as an empty field, so the summary of the answer may still go in,
    // unlike the title.
    f->setSummary("");
    // Seventeen keys at 30 ms take about half a second. The hyphens are cut away before the
    // look-up, which is counted under the bare thirteen digits.
    type(*f, "978-2-07-036822-8");
    EXPECT_EQ(lookups(kFormIsbn), 0); // each key restarted the wait
    // Both conditions are needed: fetchingDetails is also false while the form is still waiting
    // after the last key.
    QTRY_VERIFY_WITH_TIMEOUT(!f->fetchingDetails() && lookups(kFormIsbn) == 1, 5000);
    QTRY_COMPARE(f->publisher(), QString("Gallimard"));

    EXPECT_EQ(f->title(), "My own title");
    EXPECT_EQ(f->authorField()->authors(), QStringList({"Albert Camus"}));
    EXPECT_EQ(f->year(), "1972");
    EXPECT_EQ(f->summary(), "Un roman.");
    EXPECT_EQ(f->coverAddress(), "http://covers.test/1.jpg");
    EXPECT_EQ(snacks.message(), tr("book_details_found"));

    // A 14th key and its deletion keep the remembered ISBN: no second look-up.
    f->setIsbn(f->isbn() + "1");
    f->setIsbn("978-2-07-036822-8");
    QTest::qWait(1000);
    EXPECT_EQ(lookups(kFormIsbn), 1);
}

TEST_P(AddBookForm, ABadCheckDigitWarnsOnceAndIsStillLookedUp)
{
    auto f = form();
    // 112 + 9 = 121 is no multiple of ten, so the warning comes up, yet the number is sent to the
    // server, which has no answer for it.
    type(*f, "9782070368229", 0);
    QTRY_VERIFY_WITH_TIMEOUT(lookups("9782070368229") == 1 && !f->fetchingDetails(), 5000);
    EXPECT_EQ(snackLog, QStringList({tr("isbn_checksum_warning"), tr("book_not_found")}));
    EXPECT_EQ(snacks.kind(), "warning") << "nothing found is shown in orange";

    // Changed and typed again: looked up again, without a second warning.
    f->setIsbn("x");
    f->setIsbn("9782070368229");
    QTRY_VERIFY_WITH_TIMEOUT(lookups("9782070368229") == 2 && !f->fetchingDetails(), 5000);
    EXPECT_EQ(snackLog.count(tr("isbn_checksum_warning")), 1);

    // A lower-case x as a check digit is cut away by the cleaning: nine characters, no look-up.
    f->setIsbn("207036822x");
    QTest::qWait(1000);
    // Counts the requests of all paths, so a look-up under some other cleaned number would show
    // too; the two are those from above.
    EXPECT_EQ(catalogue->totalHits(), 2);
}

TEST_P(AddBookForm, LookupAnswersFillTheFieldsThatAreStillEmpty)
{
    struct Case
    {
        const char* name;
        std::function<void(AddBookController&)> before;
        std::string answer;
        QString title, publisher, year, cover;
        QStringList authors;
    } cases[] = {
        {"all empty",
         [](AddBookController&) {},
         kLookup,
         "L'Étranger",
         "Gallimard",
         "1972",
         "http://covers.test/1.jpg",
         {"Albert Camus"}},
        {"typed fields stay",
         [](AddBookController& f) {
             f.setTitle("Mine");
             f.setPublisher("Folio");
             f.authorField()->add("Me");
         },
         kLookup,
         "Mine",
         "Folio",
         "1972",
         "http://covers.test/1.jpg",
         {"Me"}},
        {"placeholders dropped",
         [](AddBookController&) {},
         R"({"title":"T","authors":["Ana","auteur inconnu","Bo"]})",
         "T",
         "",
         "",
         "",
         {"Ana", "Bo"}},
        {"single placeholder",
         [](AddBookController&) {},
         R"({"title":"T","authors":["Autor desconocido"]})",
         "T",
         "",
         "",
         "",
         {}},
        {"picked cover stays",
         [this](AddBookController& f) {
             chosen.path = makeImage();
             awaitTask(f.pickCoverFile());
         },
         kLookup,
         "L'Étranger",
         "Gallimard",
         "1972",
         "",
         {"Albert Camus"}},
    };
    for (const Case& c : cases) {
        answer(kFormIsbn, c.answer);
        auto f = form();
        c.before(*f);
        // A picked cover gets a generated name, so it is read from the form. An empty cover in the
        // table means that the look-up must leave the address as it was.
        const QString picked = f->coverAddress();
        awaitTask(f->fetchBookDetails(QString::fromStdString(kFormIsbn)));
        EXPECT_EQ(f->title(), c.title) << c.name;
        EXPECT_EQ(f->publisher(), c.publisher) << c.name;
        EXPECT_EQ(f->year(), c.year) << c.name;
        EXPECT_EQ(f->coverAddress(), c.cover.isEmpty() ? picked : c.cover) << c.name;
        EXPECT_EQ(f->authorField()->authors(), c.authors) << c.name;
        EXPECT_EQ(f->pageCount(), "") << c.name;
    }
}

TEST_P(AddBookForm, ACataloguedIsbnShowsTheBannerAndAddsACopyInstead)
{
    // Stored with hyphens and asked for without, the two still count as the same ISBN.
    const std::int64_t existing = createBook("La Peste", "978-2-07-036042-0");
    auto f = form({{"isbn", "9782070360420"}});
    QTRY_VERIFY(f->isbnExists());
    EXPECT_FALSE(f->canSave());
    EXPECT_EQ(f->existingBookLine(), "La Peste");
    EXPECT_EQ(lookups("9782070360420"), 0); // the metadata is not fetched
    // The starting number can differ between the client modes, so the test checks for one more
    // copy and not for a fixed count.
    const int copiesBefore = int(awaitTask(copies->getBookCopies(existing)).size());

    f->viewExisting();
    EXPECT_EQ(opened, QStringList({QString("/books/%1").arg(existing)}));
    awaitTask(f->addCopyOfExisting());
    EXPECT_TRUE(closed);
    EXPECT_EQ(closedWith.toLongLong(), existing);
    EXPECT_EQ(snacks.message(), tr("copy_added"));
    EXPECT_EQ(opened.size(), 1) << "after the copy, the caller opens the book's page";
    EXPECT_EQ(awaitTask(copies->getBookCopies(existing)).size(), copiesBefore + 1);

    // A later look-up that finds no duplicate takes the banner away.
    auto g = form({{"isbn", "9782070360420"}});
    QTRY_VERIFY(g->isbnExists());
    // The server has no entry for this number either; not being in the catalogue is enough to
    // clear the banner and allow saving again.
    awaitTask(g->fetchBookDetails("9780000000002"));
    EXPECT_FALSE(g->isbnExists());
    EXPECT_TRUE(g->canSave());
}

TEST_P(AddBookForm, StatusChipsFollowTheActiveStatusTable)
{
    awaitTask(settings->setInventoryStatusesEnabled(true));
    auto f = form();
    EXPECT_EQ(f->readingStatus(), "available");
    f->toggleStatus("missing");
    EXPECT_EQ(f->readingStatus(), "missing");
    f->toggleStatus("missing"); // "no status" is no inventory option: the first one shows
    // shownStatus() falls back at once, while readingStatus() may catch up later and is therefore
    // waited for.
    EXPECT_EQ(f->shownStatus(), "available");
    QTRY_COMPARE(f->readingStatus(), QString("available"));

    awaitTask(settings->setInventoryStatusesEnabled(false));
    auto g = form();
    EXPECT_EQ(g->readingStatus(), "to_read");
    g->toggleStatus("to_read");
    // In the reading table no status is a valid choice; the pause gives a correction like the one
    // above time to appear before the empty value is checked.
    QTest::qWait(50);
    EXPECT_EQ(g->readingStatus(), "");
    for (const QVariant& chip : g->statusOptions())
        EXPECT_FALSE(chip.toMap().value("selected").toBool());

    // A status the table no longer has is replaced by its first option after the change.
    g->toggleStatus("reading");
    awaitTask(settings->setInventoryStatusesEnabled(true));
    QTRY_COMPARE(g->readingStatus(), QString("available"));
}

TEST_P(AddBookForm, LeavingAsksOnlyWhenTitleIsbnOrAnAuthorWouldBeLost)
{
    int asked = 0;
    auto f = form();
    QObject::connect(f.get(), &AddBookController::discardRequested, [&] { ++asked; });
    f->authorField()->add("  Ann Leckie ");
    f->back();
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(closed);
    // The name was trimmed when it was added, so it is removed without its spaces. After this only
    // the summary is filled, which is not worth a question.
    f->authorField()->remove("Ann Leckie");
    f->setSummary("Only a summary");
    f->back();
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(closed);
    // An invalid variant tells the caller that no book came out of the form.
    EXPECT_FALSE(closedWith.isValid());
}

TEST(AuthorField, CompletesAndKeepsChipsTidy)
{
    AuthorFieldController field;
    field.setAllAuthors({"Anna Karenina", "Joanne Harris", "Leo Tolstoy", "ANNE Carson"});
    field.setInput("ann");
    // The input matches anywhere in a name and in any case, Joanne included, and the suggestions
    // keep the order of the full list.
    EXPECT_EQ(field.options(), QStringList({"Anna Karenina", "Joanne Harris", "ANNE Carson"}));
    field.setInput("");
    EXPECT_TRUE(field.options().isEmpty());

    EXPECT_EQ(field.hintKey(), "author_hint");
    field.add("  Leo Tolstoy ");
    field.setInput("Leo Tolstoy");
    // The name is a chip already: no second one is added, but the input is still cleared.
    field.addInput();
    field.add("   ");
    EXPECT_EQ(field.authors(), QStringList({"Leo Tolstoy"}));
    EXPECT_EQ(field.input(), "");
    EXPECT_EQ(field.hintKey(), "author_hint_add");
    field.remove("Leo Tolstoy");
    EXPECT_EQ(field.joined(), "");
}

INSTANTIATE_TEST_SUITE_P(Modes, AddBookForm, kBothModes, modeName);
