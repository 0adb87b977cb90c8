// The hub directory and hub borrow request methods of the facade: their failure branches with the
// bridge not initialised, then the real core against a real hub service on loopback.

#include "app/support/hub_program.h"
#include "ffi_branch_table.h"
#include "models/network/directory_config.h"
#include "models/network/hub_profile.h"
#include "src/native/api/core_system.h"
#include "src/native/native_errors.h"
#include "support/listed_library.h"

#include <QRegularExpression>

#include <functional>

using namespace vellumora;
using namespace vellumora::testing;

namespace {

using HubCase = BranchCase;

// Every hub method, with the branch its callers rely on.
const std::vector<HubCase>& hubCases()
{
    using F = FfiService;
    // The branch decides what a caller sees on failure. Rethrow logs and passes the error on,
    // Fallback logs and answers with the value given as text at the end of the row, and NoHandler
    // passes the error on with no log line. The catalogue sync falls back to -1 because 0 is a
    // valid result, while the two counts fall back to 0 and so look like an empty answer.
    static const std::vector<HubCase> table = {
        {"hubDirectoryFollow", Branch::Rethrow,
         [](F& f) { return shown(f.hubDirectoryFollow("n")); }},
        {"hubDirectoryRecover", Branch::Rethrow,
         [](F& f) { return shown(f.hubDirectoryRecover("n", "ABCDEFGHJKLM")); }},
        {"hubDirectoryRegister", Branch::Rethrow,
         [](F& f) { return shown(f.hubDirectoryRegister({})); }},
        {"deleteClosedIncomingRequests", Branch::Rethrow,
         [](F& f) { return shown(f.deleteClosedIncomingRequests()); }},
        {"deleteClosedOutgoingRequests", Branch::Rethrow,
         [](F& f) { return shown(f.deleteClosedOutgoingRequests()); }},
        {"hubDirectoryExportWriteToken", Branch::Fallback,
         [](F& f) { return shown(f.hubDirectoryExportWriteToken()); }, "none"},
        {"hubDirectoryGetCatalog", Branch::Fallback,
         [](F& f) { return shown(f.hubDirectoryGetCatalog("n")); }, "list of 0"},
        {"hubDirectoryGetConfig", Branch::Fallback,
         [](F& f) { return shown(f.hubDirectoryGetConfig()); }, "none"},
        {"hubDirectoryGetProfile", Branch::Fallback,
         [](F& f) { return shown(f.hubDirectoryGetProfile("n")); }, "none"},
        {"hubDirectoryGetRecoveryCode", Branch::Fallback,
         [](F& f) { return shown(f.hubDirectoryGetRecoveryCode()); }, "none"},
        {"hubDirectoryImportWriteToken", Branch::Fallback,
         [](F& f) { return shown(f.hubDirectoryImportWriteToken("n", "t")); }, "false"},
        {"hubDirectoryList", Branch::Fallback,
         [](F& f) { return shown(f.hubDirectoryList(std::nullopt, 20, 0, "FR")); }, "list of 0"},
        {"hubDirectoryListFollowers", Branch::Fallback,
         [](F& f) { return shown(f.hubDirectoryListFollowers()); }, "list of 0"},
        {"hubDirectoryListFollowing", Branch::Fallback,
         [](F& f) { return shown(f.hubDirectoryListFollowing()); }, "list of 0"},
        {"hubDirectoryPendingRequests", Branch::Fallback,
         [](F& f) { return shown(f.hubDirectoryPendingRequests()); }, "list of 0"},
        {"hubDirectoryPurgeConfig", Branch::Fallback,
         [](F& f) { return shown(f.hubDirectoryPurgeConfig()); }, "false"},
        {"hubDirectoryResolveFollow", Branch::Fallback,
         [](F& f) { return shown(f.hubDirectoryResolveFollow(1, "approve", "sealed")); }, "none"},
        {"hubDirectorySyncCatalog", Branch::Fallback,
         [](F& f) { return shown(f.hubDirectorySyncCatalog()); }, "-1"},
        {"hubDirectoryUnfollow", Branch::Fallback,
         [](F& f) { return shown(f.hubDirectoryUnfollow("n")); }, "false"},
        {"countClosedIncomingRequests", Branch::Fallback,
         [](F& f) { return shown(f.countClosedIncomingRequests()); }, "0"},
        {"countClosedOutgoingRequests", Branch::Fallback,
         [](F& f) { return shown(f.countClosedOutgoingRequests()); }, "0"},
        {"hubDirectoryIncomingBorrowRequests", Branch::Fallback,
         [](F& f) { return shown(f.hubDirectoryIncomingBorrowRequests()); }, "list of 0"},
        {"hubDirectoryOutgoingBorrowRequests", Branch::Fallback,
         [](F& f) { return shown(f.hubDirectoryOutgoingBorrowRequests()); }, "list of 0"},
        {"hubDirectorySyncContacts", Branch::NoHandler,
         [](F& f) { return shown(f.hubDirectorySyncContacts({1}, {"sealed"})); }},
        {"hubDirectoryCancelBorrowRequest", Branch::NoHandler,
         [](F& f) { return shown(f.hubDirectoryCancelBorrowRequest(1)); }},
        {"hubDirectoryCreateBorrowRequest", Branch::NoHandler,
         [](F& f) { return shown(f.hubDirectoryCreateBorrowRequest("n", "9780441013593", "")); }},
        {"hubDirectoryResolveBorrowRequest", Branch::NoHandler,
         [](F& f) { return shown(f.hubDirectoryResolveBorrowRequest(1, "accept")); }},
    };
    return table;
}

} // namespace

// Uses the same fixture and the same check as the game table, so both tables are held to one
// meaning of each branch.
TEST_F(FfiUninitialisedTest, EachHubMethodTakesItsBranchBeforeTheBridgeIsInitialised)
{
    for (const HubCase& c : hubCases())
        expectBranchBeforeInit(c, ffi, log);
}

namespace {

// The real core of this build with a real hub service on a free loopback port, each with a fresh
// database.
class FfiHubTest : public FfiCoreTest
{
protected:
    // The id under which the tests register their library. It comes back as the node id and is
    // also the key for reading the profile and for recovery.
    static constexpr const char* kLibraryUuid = "3f9c1d2e-7a4b-4c8d-9e1f-0a2b3c4d5e6f";

    // The order counts: the base fixture brings the core up, the hub is then created, and only
    // after that is there a URL to give to the core. Waiting for that last call means no test
    // starts before the core knows its hub.
    void SetUp() override
    {
        FfiCoreTest::SetUp();
        hub_ = std::make_unique<HubProgram>();
        awaitTask(native::setHubUrlFfi(hub_->url().toStdString()));
    }

    void TearDown() override
    {
        // Undoes SetUp in reverse, so the hub is gone before the base fixture is taken down.
        hub_.reset();
        FfiCoreTest::TearDown();
    }

    // Builds the same parameters on every call, which lets a test purge the registration and then
    // register the identical library again.
    static protocol::CoreRegisterParams registration()
    {
        protocol::CoreRegisterParams p = listedLibrary(kLibraryUuid, "Moulin des Livres", 12);
        p.website = "https://moulin.example";
        return p;
    }

    // Reads the names through HubProfile, so the listing checks cover the conversion to the model
    // too. The order of the page is kept, and an empty page gives an empty list.
    QStringList names(const std::vector<protocol::CoreHubProfile>& page) const
    {
        QStringList out;
        for (const auto& p : page)
            out.append(HubProfile::fromCore(p).displayName());
        return out;
    }

private:
    // Held by pointer so that the hub can be created in the middle of SetUp and destroyed in the
    // middle of TearDown, not with the fixture object.
    std::unique_ptr<HubProgram> hub_;
};

} // namespace

// Follows one library through its whole life on the hub: unregistered, registered, found through
// the filters, read back, purged, and registered anew. Each stage relies on what the one before
// left in the core and the hub.
TEST_F(FfiHubTest, RegistrationListingAndPurge)
{
    EXPECT_EQ(awaitTask(ffi.hubDirectoryGetConfig()), std::nullopt);
    EXPECT_EQ(awaitTask(ffi.hubDirectoryExportWriteToken()), std::nullopt);
    // An absent config and an absent token are also the fall-back values of these two methods, so
    // the empty log is what tells a true "none" from a failure.
    EXPECT_TRUE(log.startingWith("FFI ").isEmpty()) << "no registration is not a failure";

    // Takes the reply through the model's own conversion, so the checks below cover both the
    // registration and DirectoryConfig.
    const DirectoryConfig config =
        DirectoryConfig::fromCore(awaitTask(ffi.hubDirectoryRegister(registration())));
    EXPECT_EQ(config.nodeId(), kLibraryUuid);
    EXPECT_TRUE(config.isListed());
    EXPECT_EQ(config.acceptFrom(), "everyone");
    EXPECT_EQ(awaitTask(ffi.hubDirectoryGetConfig())->nodeId, kLibraryUuid);
    // Kept until the end of the test, where the token of the second registration is compared with
    // it.
    const auto token = awaitTask(ffi.hubDirectoryExportWriteToken());
    ASSERT_TRUE(token.has_value());
    EXPECT_FALSE(token->isEmpty());
    const auto code = awaitTask(ffi.hubDirectoryGetRecoveryCode());
    ASSERT_TRUE(code.has_value());
    // Twelve characters, the same length as the wrong code that the refusal test below sends.
    EXPECT_EQ(code->size(), 12);

    // The city id comes first here and last on the wire; country and search must not trade places.
    const QStringList found{"Moulin des Livres"};
    EXPECT_EQ(names(awaitTask(ffi.hubDirectoryList(2988507, 20, 0))), found);
    // The counterpart of the line above: another city id must give nothing, otherwise a filter
    // that is ignored would pass unnoticed.
    EXPECT_EQ(names(awaitTask(ffi.hubDirectoryList(1, 20, 0))), QStringList{});
    EXPECT_EQ(names(awaitTask(ffi.hubDirectoryList(std::nullopt, 20, 0, "FR"))), found);
    // The name contains the letters "de" in "des", so a country of DE sent by mistake as the
    // search text could bring the library up. The empty page speaks for its going out as a
    // country.
    EXPECT_EQ(names(awaitTask(ffi.hubDirectoryList(std::nullopt, 20, 0, "DE"))), QStringList{});
    EXPECT_EQ(names(awaitTask(ffi.hubDirectoryList(std::nullopt, 20, 0, std::nullopt, "moulin"))),
              found);
    // The country matches and the search text does not, so this result needs both filters to apply
    // together.
    EXPECT_EQ(names(awaitTask(ffi.hubDirectoryList(std::nullopt, 20, 0, "FR", "atlas"))),
              QStringList{});
    // One library is listed, so a third argument of 1 moves past it and leaves an empty page.
    EXPECT_EQ(names(awaitTask(ffi.hubDirectoryList(std::nullopt, 20, 1))), QStringList{});

    const auto own = awaitTask(ffi.hubDirectoryGetProfile(kLibraryUuid));
    // Guards the dereference of the optional in the next line.
    ASSERT_TRUE(own.has_value());
    const HubProfile profile = HubProfile::fromCore(*own);
    // The count given to registration() comes back, and so do the city that the first listing
    // filtered on and the website that registration() sets by itself.
    EXPECT_EQ(profile.bookCount(), 12);
    EXPECT_EQ(profile.locationCityId(), 2988507);
    EXPECT_EQ(profile.website(), "https://moulin.example");

    // An empty catalogue published is success, not the failure value.
    EXPECT_EQ(awaitTask(ffi.hubDirectorySyncCatalog()), 0);
    // Zero is also the fall-back value of this count, so it needs the log check below to mean
    // anything. The delete after it rethrows, so a failure there would end the test.
    EXPECT_EQ(awaitTask(ffi.countClosedIncomingRequests()), 0);
    EXPECT_EQ(awaitTask(ffi.deleteClosedOutgoingRequests()), 0);
    EXPECT_TRUE(log.startingWith("FFI ").isEmpty()) << log.lines().join('\n').toStdString();

    // True cannot be the fall-back value, which is false for this method.
    EXPECT_TRUE(awaitTask(ffi.hubDirectoryPurgeConfig()));
    EXPECT_EQ(awaitTask(ffi.hubDirectoryGetConfig()), std::nullopt);
    // Asks the hub with no filter at all: the entry is expected to be gone from the directory as
    // well, not just from the config kept by the core.
    EXPECT_EQ(awaitTask(ffi.hubDirectoryList(std::nullopt, 20, 0)).size(), 0u);
    // The purged id is free to be registered again with the same parameters.
    EXPECT_EQ(awaitTask(ffi.hubDirectoryRegister(registration())).nodeId, kLibraryUuid);
    EXPECT_NE(awaitTask(ffi.hubDirectoryExportWriteToken()), token) << "a fresh registration";
}

// Goes through the three branches with a hub that answers but refuses. The log is read after the
// first six refusals and cleared before the calls that must leave no line.
TEST_F(FfiHubTest, HubRefusalsTakeEachMethodsBranchWithTheCoresText)
{
    awaitTask(ffi.hubDirectoryRegister(registration()));
    // Fetched while the registration is fresh and used at the very end, after the refusals, to
    // show that they did not spoil the recovery.
    const auto code = awaitTask(ffi.hubDirectoryGetRecoveryCode());
    ASSERT_TRUE(code.has_value());

    // Rethrown: the caller tests the text.
    try {
        // Right in length but wrong in content, so the refusal comes from the hub's comparison, as
        // its 401 shows.
        awaitTask(ffi.hubDirectoryRecover(kLibraryUuid, "ZZZZZZZZZZZZ"));
        ADD_FAILURE() << "a wrong recovery code was taken";
    } catch (const native::CoreErrorReply& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains("Hub error 401:")) << e.what();
    }
    EXPECT_THROW(awaitTask(ffi.hubDirectoryFollow("no-such-library")), native::CoreErrorReply);
    // Fallbacks.
    EXPECT_EQ(awaitTask(ffi.hubDirectoryGetProfile("no-such-library")), std::nullopt);
    // For a follow that does not exist the answer is false and not an exception, unlike the follow
    // of the same unknown library above.
    EXPECT_FALSE(awaitTask(ffi.hubDirectoryUnfollow("no-such-library")));
    EXPECT_EQ(awaitTask(ffi.hubDirectoryResolveFollow(5'000'000'000, "reject", std::nullopt)),
              std::nullopt);
    EXPECT_FALSE(awaitTask(ffi.hubDirectoryImportWriteToken(kLibraryUuid, "wrong-token")));

    const QStringList lines = log.startingWith("FFI ");
    // Six refused calls, six lines: both rethrowing and falling back log exactly once, and the
    // registration and code read before them log nothing. ASSERT also protects the indexes below,
    // which follow the order of the calls.
    ASSERT_EQ(lines.size(), 6) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines[0].startsWith("FFI hubDirectoryRecover error: Hub error 401:"));
    EXPECT_TRUE(lines[1].startsWith("FFI hubDirectoryFollow error: "));
    EXPECT_TRUE(lines[2].startsWith("FFI hubDirectoryGetProfile error: Hub error 404"));
    EXPECT_TRUE(lines[3].startsWith("FFI hubDirectoryUnfollow error: "));
    EXPECT_TRUE(lines[4].startsWith("FFI hubDirectoryResolveFollow error: "));
    EXPECT_TRUE(lines[5].startsWith("FFI hubDirectoryImportWriteToken error: "));

    // No handler: the core's text reaches the caller, and nothing is logged.
    log.clear();
    EXPECT_THROW(
        awaitTask(ffi.hubDirectoryCreateBorrowRequest("no-such-library", "9780441013593", "")),
        native::CoreErrorReply);
    // 5,000,000,000 is above the 32-bit limit of 4,294,967,295. Getting the core's error reply,
    // and not a range error, means that an id of this size is carried to the core.
    EXPECT_THROW(awaitTask(ffi.hubDirectoryCancelBorrowRequest(5'000'000'000)),
                 native::CoreErrorReply);
    try {
        // Two ids against one sealed text. The handler is written out, where the calls above use
        // EXPECT_THROW, because the wording of the error is checked as well.
        awaitTask(ffi.hubDirectorySyncContacts({1, 2}, {"only one"}));
        ADD_FAILURE() << "unequal lists were accepted";
    } catch (const native::CoreErrorReply& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains("as many sealed contacts")) << e.what();
    }
    // Looks at all captured lines, not just those starting with "FFI ", so a failure logged in
    // another form would be found too.
    EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join('\n').toStdString();

    // The right code takes the registration over.
    EXPECT_EQ(awaitTask(ffi.hubDirectoryRecover(kLibraryUuid, *code)).nodeId, kLibraryUuid);
}
