// Two installations of one owner linked as devices ("Office PC" offers, "Laptop" joins), each a
// core of its own, where the rules of the rows meet what the other device sends: shelves moved
// under each other at once, shelves of one name made on both before they were linked, a joiner
// that never set up its library receiving copies and loans, and a loan of a book the other device
// deleted meanwhile. Each ends with one library on both devices, every card that waits naming
// what it is about in words and offering a way out. Each user's review runs on the review page
// of the application opened on that device.

#include "support/device_app.h"
#include "support/library_network.h"
#include "support/linked_devices.h"

#include <gmock/gmock.h>

namespace vellumora::scenarios {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// The names of the two ways of a choice, for a story that takes it as its parameter.
auto choiceNames(std::string taken, std::string left)
{
    return [=](const ::testing::TestParamInfo<bool>& info) { return info.param ? taken : left; };
}

class ShelvesAndLoansOnTwoDevices : public Scenario
{
protected:
    void link() { devices = linkDevices(office, "Office PC", *joiner, "Laptop", office.url()); }
    void syncBoth() { syncDevices(*joiner, devices.onJoiner, "both", office.url()); }
    static void approveAllOn(Installation& on) { DeviceApp(on).approveAll(); }
    // The user's choice on a card: approving it or rejecting it.
    static void decide(DeviceApp& app, int card, bool approve)
    {
        if (approve)
            app.approve(card);
        else
            app.reject(card);
    }
    // After a choice on the laptop: the office hears of it, and each takes what the other sent.
    void settleBoth()
    {
        syncBoth();
        approveAllOn(office);
        syncBoth();
        approveAllOn(laptop);
    }
    void linkAndShare()
    {
        link();
        DeviceApp{office}.backfill();
        DeviceApp{*joiner}.backfill();
        syncBoth();
        approveAllOn(office);
        approveAllOn(*joiner);
    }
    // What is left for review on each, as the cards read ("operation type: headline (reason)").
    static std::vector<std::string> cardsOn(Installation& on)
    {
        std::vector<std::string> left;
        for (const auto& card : DeviceApp(on).cards())
            left.push_back((card.operation + " " + card.typeLabel + ": " + card.headline + " (" +
                            card.reason + ")")
                               .toStdString());
        return left;
    }

    static Json shelves(const Installation& on)
    {
        const auto reply = on.get("/api/books/tags");
        EXPECT_EQ(reply.status, 200) << reply.body.dump();
        return reply.body.is_array() ? reply.body : reply.body.value("tags", Json::array());
    }
    static std::int64_t shelfId(const Installation& on, const std::string& name)
    {
        for (const auto& shelf : shelves(on))
            if (shelf["name"] == name)
                return shelf["id"].get<std::int64_t>();
        ADD_FAILURE() << on.name() << " has no shelf " << name;
        return 0;
    }
    static std::int64_t makeShelf(const Installation& on, const std::string& name,
                                  const Json& parent = nullptr)
    {
        const auto made = on.post("/api/tags", {{"name", name}, {"parent_id", parent}});
        EXPECT_EQ(made.status / 100, 2) << made.body.dump();
        return made.body["tag"]["id"].get<std::int64_t>();
    }
    static void moveShelf(const Installation& on, const std::string& name, const std::string& under)
    {
        const auto moved = on.put("/api/tags/" + std::to_string(shelfId(on, name)),
                                  {{"name", name}, {"parent_id", shelfId(on, under)}});
        ASSERT_EQ(moved.status, 200) << moved.body.dump();
    }
    // Each shelf as "path (books on it)", sorted: the tree the shelves tab shows.
    static std::vector<std::string> tree(const Installation& on)
    {
        std::vector<std::string> lines;
        for (const auto& shelf : shelves(on)) {
            const auto path = shelf.value("path", std::string());
            lines.push_back((path.empty() ? "" : path + " > ") + shelf["name"].get<std::string>() +
                            " (" + std::to_string(shelf.value("count", 0)) + ")");
        }
        std::sort(lines.begin(), lines.end());
        return lines;
    }
    // The identities of the shelves by name, as the device's database holds them.
    static std::vector<std::string> shelfIdentities(const Installation& on)
    {
        std::vector<std::string> found;
        for (const auto& row : queryRows(on, "SELECT name_key || '=' || uid FROM tags ORDER BY 1"))
            found.push_back(row[0].value_or(""));
        return found;
    }

    Installation& office = add("Office Library", {.address = "127.0.0.2", .relay = false});
    Installation& laptop = add("Laptop Library", {.address = "127.0.0.3", .relay = false});
    Installation* joiner = &laptop;
    DeviceLink devices;
};

// Both users move one of two shelves under the other before they sync. The move that would make
// a tree without a root waits on each as a card in words, and whichever the laptop's user
// chooses, both devices end with the same tree.
class ShelvesMovedUnderEachOther : public ShelvesAndLoansOnTwoDevices,
                                   public ::testing::WithParamInterface<bool>
{
};

TEST_P(ShelvesMovedUnderEachOther, BothEndWithOneTree)
{
    const bool takeTheOffices = GetParam();
    makeShelf(office, "Poetry");
    makeShelf(office, "Drama");
    linkAndShare();
    ASSERT_EQ(tree(laptop), tree(office));

    moveShelf(office, "Poetry", "Drama");
    moveShelf(laptop, "Drama", "Poetry");
    syncBoth();
    {
        DeviceApp app(laptop);
        const auto card = app.cardNaming("Shelf", "Poetry");
        ASSERT_TRUE(card) << "no card names the shelf Poetry";
        EXPECT_EQ(card->state, "conflict");
        EXPECT_THAT(card->reason.toStdString(), HasSubstr("sub-shelves"));
        ASSERT_EQ(card->changes.size(), 1);
        const auto change = card->changes[0].toMap();
        EXPECT_EQ(change.value("label"), "Parent shelf");
        EXPECT_EQ(change.value("here"), "Top level");
        EXPECT_EQ(change.value("incoming"), "Poetry > Drama") << "named by its path";
        for (const auto& uid : shelfIdentities(laptop))
            EXPECT_THAT(card->accessibleLabel.toStdString() + card->payload.toStdString(),
                        Not(HasSubstr(uid.substr(uid.find('=') + 1))));
        decide(app, card->id, takeTheOffices);
        EXPECT_TRUE(app.cards().empty());
    }
    settleBoth();

    const std::vector<std::string> expected =
        takeTheOffices ? std::vector<std::string>{"Drama (0)", "Drama > Poetry (0)"}
                       : std::vector<std::string>{"Poetry (0)", "Poetry > Drama (0)"};
    EXPECT_EQ(tree(office), expected);
    EXPECT_EQ(tree(laptop), expected);
    EXPECT_THAT(cardsOn(office), ::testing::IsEmpty());
    EXPECT_THAT(cardsOn(laptop), ::testing::IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Choices, ShelvesMovedUnderEachOther, ::testing::Values(true, false),
                         choiceNames("TakingTheOffices", "KeepingTheLaptops"));

// Both made a shelf "Fiction" with a book on it before they were linked, the laptop one
// "Fiction > Fantasy" too. Linked, they are one shelf with one identity and both books, and the
// sub-shelf of the laptop's shelf applies on the office.
TEST_F(ShelvesAndLoansOnTwoDevices, ShelvesOfOneNameMadeBeforeLinkingAreOneShelf)
{
    makeShelf(office, "Fiction");
    const auto fiction = makeShelf(laptop, "fiction");
    makeShelf(laptop, "Fantasy", fiction);
    ASSERT_EQ(office.post("/api/books", {{"title", "Emma"}, {"subjects", {"Fiction"}}}).status,
              201);
    ASSERT_EQ(laptop.post("/api/books", {{"title", "Dune"}, {"subjects", {"fiction"}}}).status,
              201);
    linkAndShare();

    EXPECT_THAT(cardsOn(office), ::testing::IsEmpty()) << "no card waits for ever";
    EXPECT_THAT(cardsOn(laptop), ::testing::IsEmpty());
    ASSERT_EQ(tree(office).size(), 2u) << ::testing::PrintToString(tree(office));
    EXPECT_THAT(tree(office)[0], HasSubstr("(2)")) << "both books on the one shelf";
    EXPECT_THAT(tree(office)[1], HasSubstr("iction > Fantasy (0)"));
    EXPECT_EQ(tree(laptop), tree(office));
    EXPECT_EQ(shelfIdentities(laptop), shelfIdentities(office)) << "one identity on both";

    // One shelf from now on: a sub-shelf made under it on one reaches the other's.
    for (const auto& shelf : shelves(office))
        if (shelf["parent_id"].is_null())
            makeShelf(office, "Crime", shelf["id"]);
    syncBoth();
    approveAllOn(laptop);
    EXPECT_EQ(tree(laptop).size(), 3u);
    EXPECT_EQ(tree(laptop), tree(office));
}

// The laptop and the tablet were linked first, the laptop's "Fiction" on both. Then the office,
// which made a "Fiction" of its own, links with the laptop: the two are one shelf, known by the
// lesser identity, here the office's, so the laptop's shelf takes it. The tablet, linked to the
// laptop only, learns of the match at its next sync: it ends with the one shelf, both books on it
// and the office's sub-shelf under it, with nothing held.
TEST_F(ShelvesAndLoansOnTwoDevices, ADeviceLinkedToOneOfTwoMatchedShelvesLearnsTheyAreOne)
{
    Installation& tablet = add("Tablet Library", {.address = "127.0.0.4", .relay = false});
    makeShelf(laptop, "Fiction");
    ASSERT_EQ(laptop.post("/api/books", {{"title", "Dune"}, {"subjects", {"Fiction"}}}).status,
              201);
    const auto tabletLink = linkDevices(laptop, "Laptop", tablet, "Tablet", laptop.url());
    const auto syncTablet = [&] {
        syncDevices(tablet, tabletLink.onJoiner, "both", laptop.url());
        approveAllOn(tablet);
    };
    DeviceApp{laptop}.backfill();
    DeviceApp{tablet}.backfill();
    syncTablet();
    ASSERT_EQ(tree(tablet), std::vector<std::string>{"Fiction (1)"});

    // Identities are random: the office makes its shelf until its identity is the lesser one.
    const auto identityOf = [](const Installation& on) {
        return queryRows(on, "SELECT uid FROM tags WHERE name_key = 'fiction'")[0][0].value_or("");
    };
    for (int attempt = 0; attempt < 64; ++attempt) {
        const auto made = makeShelf(office, "Fiction");
        if (identityOf(office) < identityOf(laptop))
            break;
        ASSERT_EQ(office.del("/api/tags/" + std::to_string(made)).status, 200);
    }
    ASSERT_LT(identityOf(office), identityOf(laptop));
    ASSERT_EQ(office.post("/api/books", {{"title", "Emma"}, {"subjects", {"Fiction"}}}).status,
              201);
    linkAndShare();
    makeShelf(office, "Crime", shelfId(office, "Fiction"));
    syncBoth();
    approveAllOn(laptop);
    syncTablet();
    syncBoth();
    approveAllOn(office);

    const std::vector<std::string> expected{"Fiction (2)", "Fiction > Crime (0)"};
    for (Installation* on : {&office, &laptop, &tablet}) {
        EXPECT_EQ(tree(*on), expected) << on->name();
        EXPECT_EQ(shelfIdentities(*on), shelfIdentities(office)) << on->name();
        EXPECT_THAT(cardsOn(*on), ::testing::IsEmpty()) << on->name();
    }
}

// The office moves "SF" (with "Space" below it) under "Fiction" while the laptop puts a new book
// on "SF > Space". On both, the books on the moved shelves name them by their new paths, the
// laptop's new book too, and the tree counts them where they are.
TEST_F(ShelvesAndLoansOnTwoDevices, AShelfMovedOnOneDeviceTakesItsBooksAlongOnTheOther)
{
    makeShelf(office, "Fiction");
    makeShelf(office, "Space", makeShelf(office, "SF"));
    ASSERT_EQ(office.post("/api/books", {{"title", "Dune"}, {"subjects", {"SF > Space"}}}).status,
              201);
    ASSERT_EQ(office.post("/api/books", {{"title", "Emma"}, {"subjects", {"Fiction"}}}).status,
              201);
    linkAndShare();
    ASSERT_EQ(
        laptop.post("/api/books", {{"title", "Solaris"}, {"subjects", {"SF > Space"}}}).status,
        201);
    moveShelf(office, "SF", "Fiction");
    syncBoth();
    approveAllOn(laptop);
    syncBoth();
    approveAllOn(office);

    const std::vector<std::string> expected{"Fiction (1)", "Fiction > SF (0)",
                                            "Fiction > SF > Space (2)"};
    for (Installation* on : {&office, &laptop}) {
        EXPECT_EQ(tree(*on), expected) << on->name();
        for (const char* title : {"Dune", "Solaris"})
            EXPECT_EQ(bookTitled(*on, title)["subjects"], Json::array({"Fiction > SF > Space"}))
                << on->name() << ": " << title;
        EXPECT_EQ(bookTitled(*on, "Emma")["subjects"], Json::array({"Fiction"})) << on->name();
        EXPECT_THAT(cardsOn(*on), ::testing::IsEmpty()) << on->name();
    }
}

// Before they sync, the office renames one of "Verse" and "Lyrics" to "Poems" and the laptop the
// other, so each device's rename clashes on the other with the shelf renamed there. Keeping both
// renames the shelf of the greater identity "Poems (2)", whichever device renamed it, so both
// devices rename the same one: the laptop's card says which, the office's shelf ("this one") or
// the laptop's own "Poems". Keeping the laptop's version undoes the office's rename on both.
// Either way both end with the same two shelves, each with its own book on it.
enum class Choice { laptopKeepsBoth, laptopKeepsTheLaptops, bothKeepBoth };

class ShelvesRenamedToOneName : public ShelvesAndLoansOnTwoDevices,
                                public ::testing::WithParamInterface<std::tuple<Choice, bool>>
{
protected:
    struct Renamed
    {
        std::string office; // the former name of the shelf the office renamed
        std::string laptop;
    };
    Renamed renameBothToPoems(bool officesIsGreater)
    {
        makeShelf(office, "Verse");
        makeShelf(office, "Lyrics");
        EXPECT_EQ(office.post("/api/books", {{"title", "Odes"}, {"subjects", {"Verse"}}}).status,
                  201);
        EXPECT_EQ(office.post("/api/books", {{"title", "Haiku"}, {"subjects", {"Lyrics"}}}).status,
                  201);
        linkAndShare();
        const auto uid = [&](const char* name) {
            return queryRows(office,
                             std::string("SELECT uid FROM tags WHERE name = '") + name + "'")
                .at(0)[0]
                .value_or("");
        };
        const bool verseIsGreater = uid("Verse") > uid("Lyrics");
        Renamed renamed{verseIsGreater == officesIsGreater ? "Verse" : "Lyrics",
                        verseIsGreater == officesIsGreater ? "Lyrics" : "Verse"};
        const auto rename = [](const Installation& on, const std::string& from) {
            const auto done = on.put("/api/tags/" + std::to_string(shelfId(on, from)),
                                     {{"name", "Poems"}, {"parent_id", nullptr}});
            EXPECT_EQ(done.status, 200) << done.body.dump();
        };
        rename(office, renamed.office);
        rename(laptop, renamed.laptop);
        syncBoth();
        return renamed;
    }
    // Keeping both on a card about the other device's shelf (`former` its name here before).
    static void keepBoth(Installation& on, const std::string& former, bool renamesIncoming)
    {
        DeviceApp app(on);
        const auto card = app.cardNaming("Shelf", QString::fromStdString(former));
        ASSERT_TRUE(card) << on.name() << ::testing::PrintToString(cardsOn(on));
        EXPECT_EQ(card->state, "conflict");
        EXPECT_EQ(card->reason, "Another shelf in that place already has this name.");
        EXPECT_EQ(card->approveLabel.toStdString(),
                  renamesIncoming ? "Keep both, rename this one “Poems (2)”"
                                  : "Keep both, rename this device's “Poems” to “Poems (2)”")
            << on.name();
        app.approve(card->id);
    }
    // Both devices hold "Poems" and `other`, "Odes" on `odesOn` and "Haiku" on the other one,
    // with the same identities and no card left.
    void expectOnBoth(const std::string& other, const std::string& odesOn)
    {
        auto expected = std::vector<std::string>{"Poems (1)", other + " (1)"};
        std::sort(expected.begin(), expected.end());
        const auto haikuOn = odesOn == "Poems" ? other : std::string("Poems");
        for (Installation* on : {&office, &laptop}) {
            EXPECT_EQ(tree(*on), expected) << on->name();
            EXPECT_EQ(bookTitled(*on, "Odes")["subjects"], Json::array({odesOn})) << on->name();
            EXPECT_EQ(bookTitled(*on, "Haiku")["subjects"], Json::array({haikuOn})) << on->name();
            EXPECT_EQ(shelfIdentities(*on), shelfIdentities(office)) << on->name();
            EXPECT_THAT(cardsOn(*on), ::testing::IsEmpty()) << on->name();
        }
    }
};

// The laptop's user keeps both, or keeps the laptop's version; or both users keep both at once,
// each on the card about the other's shelf, before either hears of the other's choice: the same
// shelf takes "Poems (2)" on both, and what each tells the other changes nothing there.
TEST_P(ShelvesRenamedToOneName, KeepBothOrKeepThisDevicesOnBoth)
{
    const auto [choice, officesIsGreater] = GetParam();
    const auto renamed = renameBothToPoems(officesIsGreater);
    if (choice == Choice::laptopKeepsTheLaptops) {
        {
            DeviceApp app(laptop);
            const auto card = app.cardNaming("Shelf", QString::fromStdString(renamed.office));
            ASSERT_TRUE(card) << ::testing::PrintToString(cardsOn(laptop));
            EXPECT_EQ(card->rejectLabel, "Keep this device's version");
            app.reject(card->id);
        }
        settleBoth();
        expectOnBoth(renamed.office, renamed.office == "Verse" ? "Verse" : "Poems");
        return;
    }
    keepBoth(laptop, renamed.office, officesIsGreater);
    if (choice == Choice::bothKeepBoth) {
        keepBoth(office, renamed.laptop, !officesIsGreater);
        for (int round = 0; round < 2; ++round) {
            syncBoth();
            approveAllOn(office);
            approveAllOn(laptop);
        }
    } else {
        settleBoth();
    }
    // The shelf of the lesser identity keeps "Poems", with its book.
    const auto renamedOne = officesIsGreater ? renamed.office : renamed.laptop;
    expectOnBoth("Poems (2)", renamedOne == "Verse" ? "Poems (2)" : "Poems");
}

std::string renameRaceName(const ::testing::TestParamInfo<std::tuple<Choice, bool>>& info)
{
    constexpr const char* kChoices[] = {"LaptopKeepsBoth", "LaptopKeepsTheLaptops",
                                        "BothKeepBothAtOnce"};
    return std::string(kChoices[static_cast<int>(std::get<0>(info.param))]) +
           (std::get<1>(info.param) ? "_OfficesShelfGreater" : "_LaptopsShelfGreater");
}

INSTANTIATE_TEST_SUITE_P(Choices, ShelvesRenamedToOneName,
                         ::testing::Combine(::testing::Values(Choice::laptopKeepsBoth,
                                                              Choice::laptopKeepsTheLaptops,
                                                              Choice::bothKeepBoth),
                                            ::testing::Bool()),
                         renameRaceName);

// The laptop's user rejects the office's new shelf "Fantasy"; the office then makes "Epic" under
// it. Epic's card on the laptop says that what it needs was rejected here and settles it with the
// office either way: Fantasy comes back as the office sent it and Epic applies, or Epic goes on
// both devices.
class ASubShelfOfAShelfRejectedHere : public ShelvesAndLoansOnTwoDevices,
                                      public ::testing::WithParamInterface<bool>
{
};

TEST_P(ASubShelfOfAShelfRejectedHere, IsSettledWithTheOtherDevice)
{
    const bool bringBack = GetParam();
    linkAndShare();
    const auto fantasy = makeShelf(office, "Fantasy");
    syncBoth();
    {
        DeviceApp app(laptop);
        const auto card = app.cardNaming("Shelf", "Fantasy");
        ASSERT_TRUE(card);
        app.reject(card->id);
    }
    makeShelf(office, "Epic", fantasy);
    syncBoth();
    {
        DeviceApp app(laptop);
        app.approveAll();
        const auto card = app.cardNaming("Shelf", "Epic");
        ASSERT_TRUE(card) << "the card names the shelf";
        EXPECT_EQ(card->state, "conflict");
        EXPECT_EQ(card->subline, "Fantasy > Epic") << "where it would be, by the names";
        EXPECT_THAT(card->reason.toStdString(), HasSubstr("rejected on this device"));
        EXPECT_EQ(card->approveLabel, "Bring it back and keep this");
        EXPECT_EQ(card->rejectLabel, "Drop it on both devices");
        decide(app, card->id, bringBack);
        EXPECT_TRUE(app.cards().empty());
    }
    settleBoth();

    if (bringBack) {
        EXPECT_EQ(tree(office), (std::vector<std::string>{"Fantasy (0)", "Fantasy > Epic (0)"}));
        EXPECT_EQ(tree(laptop), tree(office));
        EXPECT_EQ(shelfIdentities(laptop), shelfIdentities(office));
    } else {
        EXPECT_EQ(tree(office), std::vector<std::string>{"Fantasy (0)"}) << "Epic went on both";
        EXPECT_THAT(tree(laptop), ::testing::IsEmpty()) << "Fantasy stays rejected here";
    }
    for (Installation* on : {&office, &laptop})
        EXPECT_THAT(cardsOn(*on), ::testing::IsEmpty()) << on->name();
}

INSTANTIATE_TEST_SUITE_P(Choices, ASubShelfOfAShelfRejectedHere, ::testing::Values(true, false),
                         choiceNames("BringingItBack", "DroppingItOnBoth"));

// The laptop never set up its library (no library row). The office's copy and its loan reach
// it as the laptop's own, never under the office's number of its library row.
TEST_F(ShelvesAndLoansOnTwoDevices, AJoinerWithoutALibraryRowOwnsTheCopiesAndLoansItReceives)
{
    const auto book = addBookWithCopy(office, "Kindred", "9780807083697");
    const auto copy = copiesOf(office, book)[0]["id"].get<std::int64_t>();
    lendCopy(office, copy, addBorrower(office, "Alice"));
    joiner = &add("Fresh Laptop", {.address = "127.0.0.5", .relay = false, .setUp = false});
    ASSERT_TRUE(queryRows(*joiner, "SELECT id FROM libraries").empty());
    linkAndShare();

    const auto libraries = queryRows(*joiner, "SELECT id FROM libraries");
    ASSERT_EQ(libraries.size(), 1u) << "the joiner's own library row, made as the set-up does";
    const auto own = libraries[0][0].value_or("");
    const auto copies = queryRows(*joiner, "SELECT library_id FROM copies");
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies[0][0], own);
    const auto loans = queryRows(*joiner, "SELECT library_id FROM loans");
    ASSERT_EQ(loans.size(), 1u);
    EXPECT_EQ(loans[0][0], own);
    EXPECT_EQ(loansOn(*joiner, "active").size(), 1u);
    EXPECT_THAT(cardsOn(*joiner), ::testing::IsEmpty());
}

// The laptop deletes a book; before it hears of that, the office lends the book's copy. The
// laptop's card for the loan names the book and can be settled with the office either way:
// the book comes back and the loan is kept on both, or the loan goes on both.
class ALoanOfABookDeletedHere : public ShelvesAndLoansOnTwoDevices,
                                public ::testing::WithParamInterface<bool>
{
};

TEST_P(ALoanOfABookDeletedHere, IsSettledWithTheOtherDevice)
{
    const bool keepTheLoan = GetParam();
    const auto book = addBookWithCopy(office, "Lent Twice", "9780000000185");
    const auto copy = copiesOf(office, book)[0]["id"].get<std::int64_t>();
    const auto alice = addBorrower(office, "Alice");
    linkAndShare();
    ASSERT_EQ(laptop
                  .del("/api/books/" +
                       std::to_string(bookTitled(laptop, "Lent Twice")["id"].get<std::int64_t>()))
                  .status,
              200);
    lendCopy(office, copy, alice);
    syncBoth();
    {
        DeviceApp app(laptop);
        app.approveAll();
        const auto card = app.cardNaming("Loan", "Lent Twice");
        ASSERT_TRUE(card) << "the loan's card names the book deleted here";
        EXPECT_EQ(card->state, "conflict");
        EXPECT_THAT(card->reason.toStdString(), HasSubstr("deleted on this device"));
        EXPECT_EQ(card->subline, "Lent to Alice");
        EXPECT_EQ(card->approveLabel, "Bring it back and keep this");
        EXPECT_EQ(card->rejectLabel, "Drop it on both devices");
        if (keepTheLoan) {
            app.approve(card->id);
            app.approveAll(); // the office's change of the copy, which is back
        } else {
            app.reject(card->id);
            app.rejectAll(); // the book stays deleted here, with what the office changed of it
        }
        EXPECT_TRUE(app.cards().empty());
    }
    settleBoth();

    for (Installation* on : {&office, &laptop}) {
        EXPECT_THAT(cardsOn(*on), ::testing::IsEmpty()) << on->name();
        if (keepTheLoan) {
            EXPECT_FALSE(bookTitled(*on, "Lent Twice").is_null()) << on->name();
            const auto loans = loansOn(*on, "active");
            ASSERT_EQ(loans.size(), 1u) << on->name();
            EXPECT_EQ(loans[0]["book_title"], "Lent Twice");
            EXPECT_EQ(loans[0]["contact_name"], "Alice");
        } else {
            EXPECT_TRUE(loansOn(*on, "active").empty()) << on->name();
            EXPECT_TRUE(bookTitled(*on, "Lent Twice").is_null()) << on->name();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Choices, ALoanOfABookDeletedHere, ::testing::Values(true, false),
                         choiceNames("KeepingTheLoan", "DroppingItOnBoth"));

} // namespace
} // namespace vellumora::scenarios
