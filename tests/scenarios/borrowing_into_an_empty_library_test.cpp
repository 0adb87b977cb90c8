// A library that holds no book of its own borrows one from A: the copy is on its borrowed tab as
// soon as A's user accepts. The borrower is a library whose application never added a book (so
// the core never made its library row), or one restored from the archive of such a library.

#include "support/bridge_core.h"
#include "support/library_network.h"

#include "app/support/await_task.h"
#include "src/native/api/core_backup.h"

namespace vellumora::scenarios {
namespace {

constexpr const char* kEmptyLibraryPassphrase = "a quiet shelf in winter";

protocol::Bytes emptyLibraryPassphrase()
{
    const std::string text = kEmptyLibraryPassphrase;
    return protocol::Bytes(text.begin(), text.end());
}

class BorrowingIntoAnEmptyLibrary : public Scenario
{
protected:
    void SetUp() override
    {
        addBookWithCopy(a, "Dune", "9780441013593");
        a.setModules({"network"});
    }

    // `borrower` connects to A and asks for Dune; A's user accepts.
    void borrowDune(const Installation& borrower)
    {
        const auto aOnBorrower = connectOverNetwork(borrower, a);
        ASSERT_NE(aOnBorrower, 0);
        const auto asked = borrower.post(
            "/api/peers/request",
            {{"peer_id", aOnBorrower}, {"book_isbn", "9780441013593"}, {"book_title", "Dune"}});
        ASSERT_EQ(asked.status, 200) << asked.body.dump();
        const auto received = requestFor(a, "incoming", "Dune");
        ASSERT_EQ(received.value("status", ""), "pending") << received.dump();
        const auto accepted =
            a.put("/api/peers/requests/" + std::to_string(received["id"].get<std::int64_t>()),
                  {{"status", "accepted"}});
        ASSERT_EQ(accepted.status, 200) << accepted.body.dump();
    }

    // What the borrower shows once A accepted: Dune on its borrowed tab, lent by A, and in its
    // library as a book it does not own.
    void expectHeld(const Installation& borrower)
    {
        ASSERT_TRUE(eventually([&] { return borrowedOn(borrower).size() == 1; })) << borrower.log();
        const auto held = borrowedOn(borrower)[0];
        EXPECT_EQ(held["title"], "Dune");
        EXPECT_EQ(held["lender_display_name"], "Library A");
        EXPECT_EQ(requestFor(borrower, "outgoing", "Dune")["status"], "accepted");
        const auto books = borrower.get("/api/books").body["books"];
        ASSERT_EQ(books.size(), 1u) << books.dump();
        EXPECT_EQ(books[0]["title"], "Dune");
        EXPECT_EQ(books[0]["owned"], false);
    }

    Installation& a = add("Library A", {.address = "127.0.0.2"});
};

TEST_F(BorrowingIntoAnEmptyLibrary, ALibraryThatNeverAddedABookHoldsTheBookItBorrowed)
{
    Installation& b = add("Library B", {.address = "127.0.0.3", .setUp = false});
    ASSERT_TRUE(b.get("/api/books").body["books"].empty());
    ASSERT_TRUE(b.get("/api/auth/me").body["library_id"].is_null()) << "B has no library row yet";

    borrowDune(b);
    expectHeld(b);
    // The library's row came with the copy: its first own book goes in beside it.
    EXPECT_TRUE(b.get("/api/auth/me").body["library_id"].is_number_integer());
    EXPECT_GT(addBookWithCopy(b, "Solaris", "9780156027601"), 0);
    EXPECT_EQ(borrowedOn(b).size(), 1u);
}

TEST_F(BorrowingIntoAnEmptyLibrary, ALibraryRestoredFromTheArchiveOfAnEmptyLibraryHoldsIt)
{
    // The archive an installation wrote before it held anything.
    ScratchFolder archives;
    const auto archive = archives.path() / "empty.vlbackup";
    {
        Installation empty("Library R", hub,
                           {.relay = false, .inProcess = bridgeCore(), .setUp = false});
        vellumora::testing::awaitTask(native::writeBackupFfi(
            archive.string(), emptyLibraryPassphrase(), "passphrase", empty.libraryUuid(), false,
            "{}", (archives.path() / "covers").string()));
    }
    ASSERT_TRUE(std::filesystem::exists(archive));

    // Restored on a new installation, which then borrows.
    Installation restored("Library R", hub,
                          {.address = "127.0.0.3", .inProcess = bridgeCore(), .setUp = false});
    vellumora::testing::awaitTask(native::restoreBackupFfi(
        archive.string(), emptyLibraryPassphrase(), "replace", false, restored.libraryUuid(),
        restored.databaseFile().string(), (restored.folder() / "covers").string()));
    ASSERT_TRUE(restored.get("/api/books").body["books"].empty());

    borrowDune(restored);
    expectHeld(restored);
}

} // namespace
} // namespace vellumora::scenarios
