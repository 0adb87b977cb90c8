// Two installations of one owner linked as devices ("Office PC" offers, "Laptop" joins), each a
// core of its own that numbers its rows by itself. Whatever the order changes arrive in, each
// device's own rows stay its own: an edit or a delete sent by one reaches the other's row for the
// same book, never the other's book of the same number, and what cannot be applied waits with a
// reason on the review page. The laptop reaches the office either on the network or through a
// relay in front of the office's listener (the devices on two networks), which then must see
// nothing of the library. Each user's review runs on the review page of the application opened
// on that device.

#include "support/build_tree.h"
#include "support/device_app.h"
#include "support/library_network.h"
#include "support/linked_devices.h"
#include "support/recording_proxy.h"

#include <gmock/gmock.h>

namespace vellumora::scenarios {
namespace {

class OneLibraryOnTwoDevices : public Scenario, public ::testing::WithParamInterface<bool>
{
protected:
    bool throughRelay() const { return GetParam(); }

    // Where the laptop reaches the office.
    std::string officeUrl()
    {
        if (throughRelay() && !relay)
            relay = std::make_unique<RecordingProxy>("127.0.0.4", office.url());
        return throughRelay() ? relay->url() : office.url();
    }

    void link() { devices = linkDevices(office, "Office PC", *joiner, "Laptop", officeUrl()); }
    // The laptop's sync button: its changes go to the office, the office's come back.
    void syncBoth() { syncDevices(*joiner, devices.onJoiner, "both", officeUrl()); }
    // The pairing page on each, as its first load of the linked devices does.
    void backfillBoth()
    {
        DeviceApp{office}.backfill();
        DeviceApp{*joiner}.backfill();
    }
    static void approveAllOn(Installation& on)
    {
        DeviceApp app(on);
        app.approveAll();
    }
    // Linked, each device's rows queued, one sync and every review approved: one library.
    void linkAndShare()
    {
        link();
        backfillBoth();
        syncBoth();
        approveAllOn(office);
        approveAllOn(*joiner);
    }

    static std::int64_t idOf(const Installation& on, const std::string& title)
    {
        const auto book = bookTitled(on, title);
        EXPECT_FALSE(book.is_null()) << on.name() << " has no " << title;
        return book.is_null() ? 0 : book["id"].get<std::int64_t>();
    }
    static void retitle(const Installation& on, const std::string& from, const std::string& to)
    {
        ASSERT_EQ(on.put("/api/books/" + std::to_string(idOf(on, from)), {{"title", to}}).status,
                  200);
    }
    static void remove(const Installation& on, const std::string& title)
    {
        ASSERT_EQ(on.del("/api/books/" + std::to_string(idOf(on, title))).status, 200);
    }

    // The title the card shows for this device and the incoming one; empty when it shows none.
    using TitleChange = std::pair<QString, QString>;
    static TitleChange titleChange(const PendingOpCard& card)
    {
        for (const auto& change : card.changes)
            if (const auto line = change.toMap(); line.value("label") == "Title")
                return {line.value("here").toString(), line.value("incoming").toString()};
        return {};
    }

    // Nothing of the library crossed the relay in clear.
    void relaySawNothingOf(const std::vector<std::string>& texts)
    {
        if (!relay)
            return;
        EXPECT_TRUE(relay->saw("/api/devices/sync"));
        for (const auto& text : texts)
            EXPECT_FALSE(relay->saw(text)) << text;
    }

    Installation& office = add("Office Library", {.address = "127.0.0.2", .relay = false});
    Installation& laptop = add("Laptop Library", {.address = "127.0.0.3", .relay = false});
    // The installation that joins the office's offer and syncs with it.
    Installation* joiner = &laptop;
    std::unique_ptr<RecordingProxy> relay;
    DeviceLink devices;
};

// Waits for the core: rows placed by their identity, not by the sender's number.
TEST_P(OneLibraryOnTwoDevices, TwoLibrariesThatEachHadBooksEndWithTheBooksOfBoth)
{
    addBookWithCopy(office, "Office One", "9780000000109");
    addBookWithCopy(office, "Office Two", "9780000000116");
    addBookWithCopy(laptop, "Laptop One", "9780000000123");
    addBookWithCopy(laptop, "Laptop Two", "9780000000130");
    linkAndShare();
    const std::vector<std::string> all{"Laptop One", "Laptop Two", "Office One", "Office Two"};
    EXPECT_EQ(sortedTitles(office), all);
    EXPECT_EQ(sortedTitles(laptop), all);

    // A second round brings nothing twice.
    syncBoth();
    approveAllOn(office);
    approveAllOn(laptop);
    for (const Installation* on : {&office, &laptop}) {
        EXPECT_EQ(sortedTitles(*on), all) << on->name();
        for (const auto& title : all)
            EXPECT_EQ(copiesOf(*on, idOf(*on, title)).size(), 1u) << on->name() << ": " << title;
    }
    relaySawNothingOf({"Office One", "Laptop Two", "9780000000109"});
}

// The office edits its first book and deletes its second; the laptop's user decides on what its
// review offers. Either way the laptop's own two books stay as they were, and the office's
// changes reach only the office's books on the laptop.
class EditsAndDeletesReachTheSendersRows : public OneLibraryOnTwoDevices
{
protected:
    void SetUp() override
    {
        addBookWithCopy(office, "Office One", "9780000000109");
        addBookWithCopy(office, "Office Two", "9780000000116");
        addBookWithCopy(laptop, "Laptop One", "9780000000123");
        addBookWithCopy(laptop, "Laptop Two", "9780000000130");
        linkAndShare();
        laptopOwn = {bookTitled(laptop, "Laptop One"), bookTitled(laptop, "Laptop Two")};
        retitle(office, "Office One", "Office One, revised");
        remove(office, "Office Two");
        syncBoth();
    }

    void laptopsOwnBooksAreAsTheyWere()
    {
        for (const auto& own : laptopOwn) {
            const auto now = bookTitled(laptop, own["title"].get<std::string>());
            ASSERT_FALSE(now.is_null()) << own.dump();
            EXPECT_EQ(now["id"], own["id"]);
            EXPECT_EQ(now["author"], own["author"]);
            EXPECT_EQ(copiesOf(laptop, now["id"].get<std::int64_t>()).size(), 1u);
        }
    }

    std::vector<Json> laptopOwn;
};

// Waits for the core: rows placed by identity and the core's review naming the local row.
TEST_P(EditsAndDeletesReachTheSendersRows, ApprovedTheyChangeOnlyTheOfficesBooks)
{
    {
        DeviceApp app(laptop);
        // Each card names the laptop's row for the office's book, not its own book of that
        // number.
        const auto edit = app.cardNaming("Book", "Office One");
        ASSERT_TRUE(edit) << "no card names Office One";
        EXPECT_EQ(edit->operation, "UPDATE");
        EXPECT_EQ(titleChange(*edit), (TitleChange{"Office One", "Office One, revised"}));
        const auto removal = app.cardNaming("Book", "Office Two");
        ASSERT_TRUE(removal) << "no card names Office Two";
        EXPECT_EQ(removal->operation, "DELETE");
        EXPECT_THAT(removal->goesWith.toStdString(), ::testing::HasSubstr("cop"))
            << "its copy goes with it";
        for (const auto& card : app.cards())
            EXPECT_THAT(card.headline.toStdString(),
                        ::testing::Not(::testing::StartsWith("Laptop")));
        app.approveAll();
    }
    laptopsOwnBooksAreAsTheyWere();
    EXPECT_EQ(sortedTitles(laptop),
              (std::vector<std::string>{"Laptop One", "Laptop Two", "Office One, revised"}));
    EXPECT_EQ(sortedTitles(office), sortedTitles(laptop));
    relaySawNothingOf({"Office One, revised", "Laptop One"});
}

// Waits for the core: rows placed by their identity, not by the sender's number.
TEST_P(EditsAndDeletesReachTheSendersRows, RejectedTheyChangeNothingOnTheLaptop)
{
    {
        DeviceApp app(laptop);
        app.rejectAll();
        EXPECT_TRUE(app.cards().empty());
    }
    laptopsOwnBooksAreAsTheyWere();
    EXPECT_EQ(sortedTitles(laptop),
              (std::vector<std::string>{"Laptop One", "Laptop Two", "Office One", "Office Two"}));
    EXPECT_EQ(sortedTitles(office),
              (std::vector<std::string>{"Laptop One", "Laptop Two", "Office One, revised"}))
        << "the laptop's decision changes nothing on the office";
}

// The laptop starts as a copy of the office's library; offline, each adds a book, and both give
// it the same next number.
// Waits for the core: a copy of the library that brings every synced table.
TEST_P(OneLibraryOnTwoDevices, ACopyAndItsOriginalEachAddABookOffline)
{
    const auto shared = addBookWithCopy(office, "Shared One", "9780000000147");
    const auto taken = copyLibrary(office, laptop, officeUrl());
    EXPECT_EQ(taken["books"], 1);
    EXPECT_EQ(copiesOf(laptop, idOf(laptop, "Shared One")).size(), 1u)
        << "the copy of the book comes with the library";
    linkAndShare();
    EXPECT_EQ(sortedTitles(laptop), std::vector<std::string>{"Shared One"});

    addBookWithCopy(office, "Office New", "9780000000154");
    addBookWithCopy(laptop, "Laptop New", "9780000000161");
    const auto laptopNew = bookTitled(laptop, "Laptop New");
    ASSERT_EQ(bookTitled(office, "Office New")["id"], laptopNew["id"]) << "the same next number";
    retitle(office, "Office New", "Office New, revised");
    remove(office, "Office New, revised");
    syncBoth();
    approveAllOn(laptop);
    approveAllOn(office);

    EXPECT_EQ(bookTitled(laptop, "Laptop New"), laptopNew) << "the laptop's own book unchanged";
    for (const Installation* on : {&office, &laptop}) {
        EXPECT_EQ(sortedTitles(*on), (std::vector<std::string>{"Laptop New", "Shared One"}))
            << on->name();
        EXPECT_EQ(copiesOf(*on, idOf(*on, "Shared One")).size(), 1u) << on->name();
    }
    EXPECT_EQ(copiesOf(office, shared).size(), 1u);
    relaySawNothingOf({"Shared One", "Office New"});
}

// The laptop lent its copy to its contact and the office received all of it; then the office
// deletes the book. The laptop's loan and copy stay, or the delete waits with its reason.
// Waits for the core: rows placed by their identity, not by the sender's number.
TEST_P(OneLibraryOnTwoDevices, ADeleteOfABookLentOnTheOtherDeviceKeepsTheLoan)
{
    const auto lent = addBookWithCopy(laptop, "Lent Here", "9780000000178");
    const auto copy = copiesOf(laptop, lent)[0]["id"].get<std::int64_t>();
    lendCopy(laptop, copy, addBorrower(laptop, "Alice"));
    linkAndShare();
    ASSERT_EQ(loansOn(office, "active").size(), 1u) << "the office received the loan";

    remove(office, "Lent Here");
    syncBoth();
    {
        DeviceApp app(laptop);
        app.approveAll();
        for (const auto& card : app.cards()) {
            EXPECT_NE(card.state, "ready") << card.headline.toStdString();
            EXPECT_FALSE(card.reason.isEmpty()) << card.headline.toStdString();
        }
    }
    const auto loans = loansOn(laptop, "active");
    ASSERT_EQ(loans.size(), 1u) << loansOn(laptop, "returned").dump();
    EXPECT_EQ(loans[0]["contact_name"], "Alice");
    EXPECT_EQ(loans[0]["book_title"], "Lent Here");
    EXPECT_EQ(loans[0]["copy_id"], copy);
    EXPECT_EQ(copiesOf(laptop, lent).size(), 1u);
}

// Both devices had a book #1 and a contact #1 of their own. The office lends a new copy of its
// book to its contact: on the laptop, nothing hangs on the laptop's own book or contact.
// Waits for the core: references inside a payload mapped to this device's rows.
TEST_P(OneLibraryOnTwoDevices, ALoanToTheOfficesContactIsNeverTheLaptopsOwn)
{
    const auto officeBook = addBookWithCopy(office, "Office One", "9780000000109");
    const auto alice = addBorrower(office, "Alice");
    const auto laptopBook = addBookWithCopy(laptop, "Laptop One", "9780000000123");
    const auto bob = addBorrower(laptop, "Bob");
    ASSERT_EQ(officeBook, laptopBook);
    ASSERT_EQ(alice, bob);
    linkAndShare();

    const auto made =
        office.post("/api/copies", {{"book_id", officeBook}, {"status", "available"}});
    ASSERT_EQ(made.status, 201) << made.body.dump();
    lendCopy(office, made.body["copy"]["id"].get<std::int64_t>(), alice);
    syncBoth();
    approveAllOn(laptop);

    EXPECT_EQ(copiesOf(laptop, laptopBook).size(), 1u) << "no copy on the laptop's own book";
    for (const auto& loan : loansOn(laptop, "active")) {
        EXPECT_NE(loan["contact_name"], "Bob") << loan.dump();
        EXPECT_EQ(loan["contact_name"], "Alice") << loan.dump();
        EXPECT_EQ(loan["book_title"], "Office One") << loan.dump();
    }
    relaySawNothingOf({"Alice", "Office One"});
}

// Both devices change the title of one book before they sync: the laptop's review shows both
// titles, and what its user chooses is the title on both devices, whatever the office's user
// then approves.
class BothEditTheSameTitle : public OneLibraryOnTwoDevices
{
protected:
    void chooseOnTheLaptop(bool takeTheOffices)
    {
        addBookWithCopy(office, "Emma", "9780141439587");
        linkAndShare();
        retitle(office, "Emma", "Emma, annotated");
        retitle(laptop, "Emma", "Emma, second edition");
        syncBoth();
        {
            DeviceApp app(laptop);
            const auto card = app.cardNaming("Book", "Emma, second edition");
            ASSERT_TRUE(card) << "no card names the laptop's book";
            EXPECT_EQ(card->state, "conflict");
            EXPECT_EQ(titleChange(*card), (TitleChange{"Emma, second edition", "Emma, annotated"}));
            if (takeTheOffices)
                app.approve(card->id);
            else
                app.reject(card->id);
        }
        syncBoth();
        approveAllOn(office);
        syncBoth();
        approveAllOn(laptop);
        const std::string chosen = takeTheOffices ? "Emma, annotated" : "Emma, second edition";
        EXPECT_EQ(sortedTitles(office), std::vector<std::string>{chosen});
        EXPECT_EQ(sortedTitles(laptop), std::vector<std::string>{chosen});
    }
};

// Waits for the core: conflicts found from the values an edit replaced.
TEST_P(BothEditTheSameTitle, TakingTheOtherDevicesTitleKeepsItOnBoth)
{
    chooseOnTheLaptop(true);
}

// Waits for the core: conflicts found from the values an edit replaced.
TEST_P(BothEditTheSameTitle, KeepingThisDevicesTitleKeepsItOnBoth)
{
    chooseOnTheLaptop(false);
}

// Operations that cannot apply as they stand wait on the review page with the row in words and
// the reason in the interface language: a copy whose book the laptop turned down (with a way out:
// the book comes back, or the copy goes on both), and a delete of a book the laptop changed since,
// which names the laptop's book as it is now.
// Waits for the core: the core's review naming the local row and the reason.
TEST_P(OneLibraryOnTwoDevices, AHeldOperationsCardNamesTheRowAndTheReason)
{
    addBookWithCopy(office, "Beloved", "9781400033416");
    linkAndShare();
    addBookWithCopy(office, "Kindred", "9780807083697");
    remove(office, "Beloved");
    retitle(laptop, "Beloved", "Beloved, annotated");
    syncBoth();

    {
        DeviceApp app(laptop);
        const auto book = app.cardNaming("Book", "Kindred");
        ASSERT_TRUE(book);
        ASSERT_EQ(book->operation, "INSERT");
        app.reject(book->id);
        app.approveAll();
        EXPECT_THAT(app.messages.last().toStdString(), ::testing::HasSubstr("still"))
            << "approve-all says what stays";

        // Its book is nowhere on the laptop: the card says what it is in words all the same.
        const auto cards = app.cards();
        const auto copy = std::find_if(cards.begin(), cards.end(), [](const PendingOpCard& card) {
            return card.typeLabel == "Copy" && card.operation == "INSERT";
        });
        ASSERT_NE(copy, cards.end());
        EXPECT_FALSE(copy->headline.isEmpty());
        EXPECT_TRUE(copy->payload.isEmpty()) << "words, not the raw operation";
        EXPECT_EQ(copy->state, "conflict");
        EXPECT_TRUE(copy->canApprove);
        EXPECT_EQ(copy->reason, "What it needs was rejected on this device: Book. Bring it back to "
                                "keep this, or drop this on both devices.");
        EXPECT_EQ(copy->approveLabel, "Bring it back and keep this");
        EXPECT_EQ(copy->rejectLabel, "Drop it on both devices");

        const auto removal = app.cardNaming("Book", "Beloved, annotated");
        ASSERT_TRUE(removal) << "the delete's card names the laptop's book as it is now";
        EXPECT_EQ(removal->operation, "DELETE");
        EXPECT_NE(removal->state, "ready");
        EXPECT_THAT(removal->reason.toStdString(),
                    ::testing::AnyOf("Changed on this device since the other one last saw it.",
                                     "Changed on both devices: choose the version to keep."));
    }
    EXPECT_FALSE(bookTitled(laptop, "Beloved, annotated").is_null()) << "nothing lost";
}

// The laptop's library was made by the build before synced rows had identities: it upgrades at
// its first start and then links and syncs like any other, its numbers the same as the office's.
TEST_P(OneLibraryOnTwoDevices, ALibraryOfTheEarlierBuildUpgradesAndSyncs)
{
    addBookWithCopy(office, "Office One", "9780000000109");
    addBorrower(office, "Alice");
    joiner = &add("Earlier Laptop", {.address = "127.0.0.5",
                                     .relay = false,
                                     .librarySql = testing::sourceDir() /
                                                   "tests/fixtures/previous_library/library.sql"});
    ASSERT_EQ(sortedTitles(*joiner), (std::vector<std::string>{"Laptop One", "Laptop Two"}));
    linkAndShare();

    const std::vector<std::string> all{"Laptop One", "Laptop Two", "Office One"};
    for (const Installation* on : {&office, joiner}) {
        EXPECT_EQ(sortedTitles(*on), all) << on->name();
        for (const auto& title : all)
            EXPECT_EQ(copiesOf(*on, idOf(*on, title)).size(), 1u) << on->name() << ": " << title;
        const auto loans = loansOn(*on, "active");
        ASSERT_EQ(loans.size(), 1u) << on->name();
        EXPECT_EQ(loans[0]["contact_name"], "Bob") << on->name();
        EXPECT_EQ(loans[0]["book_title"], "Laptop One") << on->name();
    }
    relaySawNothingOf({"Laptop One", "Bob"});
}

const auto routes = ::testing::Values(false, true);
const auto routeName = [](const ::testing::TestParamInfo<bool>& info) {
    return info.param ? std::string("ThroughARelay") : std::string("OnOneNetwork");
};
INSTANTIATE_TEST_SUITE_P(Routes, OneLibraryOnTwoDevices, routes, routeName);
INSTANTIATE_TEST_SUITE_P(Routes, EditsAndDeletesReachTheSendersRows, routes, routeName);
INSTANTIATE_TEST_SUITE_P(Routes, BothEditTheSameTitle, routes, routeName);

} // namespace
} // namespace vellumora::scenarios
