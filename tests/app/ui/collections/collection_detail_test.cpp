// A collection's page over the real core, in both client modes: its list and counts, switching a
// book between owned and wanted with its copies and taking a book out.

#include "app/support/echo_translation.h"
#include "app/ui/collections/collection_detail_fixture.h"

#include "booklist/book_list_text.h"
#include "ui/collections/collection_screens.h"
#include "ui/collections/list/collection_deletion.h"
#include "ui/frame/routing/app_router.h"

#include <QDateTime>
#include <QFile>
#include <QTest>
#include <QUrl>

using namespace vellumora;
using namespace vellumora::testing;

namespace {

// The book ids the page lists, in order.
QList<std::int64_t> listed(const CollectionDetailController& page)
{
    QList<std::int64_t> ids;
    for (const CollectionBook& book : page.books()->books())
        ids << book.bookId();
    return ids;
}

TEST_P(CollectionDetail, ListsItsBooksWithTheCountsAndFilesNewBooksIntoIt)
{
    // Chilton and 1965 are given only here because the details line is built from both: "Chilton
    // (1965)". Kindred has no author, so its cover title below is the bare title, with no trailing
    // comma.
    const auto dune = bookWith(
        "Dune", true,
        {{"author", "Frank Herbert"}, {"publisher", "Chilton"}, {"publication_year", 1965}});
    const auto kindred = bookWith("Kindred", false);
    const auto solaris = bookWith("Solaris", true);
    const Collection shelf = collectionOf("SF", {dune, kindred, solaris}, "Space and time");
    auto p = page(shelf);

    EXPECT_FALSE(p->loading());
    EXPECT_EQ(listed(*p), (QList<std::int64_t>{dune, kindred, solaris}));
    EXPECT_EQ(p->description(), "Space and time");
    EXPECT_EQ(p->bookCount(), 3);
    EXPECT_EQ(p->ownedCount(), 2);
    EXPECT_EQ(p->wantedCount(), 1);
    const QModelIndex first = p->books()->index(0);
    EXPECT_EQ(first.data(CollectionBookModel::DetailsRole).toString(), "Chilton (1965)");
    EXPECT_EQ(first.data(CollectionBookModel::CoverTitleRole).toString(), "Dune, Frank Herbert");
    EXPECT_EQ(p->books()->index(1).data(CollectionBookModel::CoverTitleRole).toString(), "Kindred");

    // An add that ends without a book reloads nothing; one that made a book does.
    awaitTask(p->addBookNow());
    EXPECT_EQ(pushed, QStringList({"/books/add"}));
    // The pushed page gets the collection's id and name as extras. The batch scan further down
    // gets the same two plus a batch flag, so both are compared as whole maps and a stray or
    // missing key fails.
    EXPECT_EQ(pushedExtras.last().toMap(),
              (QVariantMap{{"collectionId", shelf.id()}, {"collectionName", "SF"}}));
    const auto beloved = bookWith("Beloved", true);
    // Filed through the API and not through the page, which does not hear of it: its count holds
    // at 3 until a reload of its own brings Beloved in and makes it 4.
    awaitTask(api->addBookToCollection(shelf.id(), beloved));
    EXPECT_EQ(p->bookCount(), 3);
    // pushAnswer is what the pushed page hands back when it closes. The cast fixes the variant's
    // type to qint64, as std::int64_t can be a different C++ type of the same size on some
    // platforms.
    pushAnswer = QVariant::fromValue(qint64(beloved));
    awaitTask(p->addBookNow());
    EXPECT_EQ(p->bookCount(), 4);
    // The form closed with the book: its page opens over the collection, once.
    EXPECT_EQ(pushed, QStringList({"/books/add", "/books/add", QString("/books/%1").arg(beloved)}));

    // The batch scan reloads whatever it answers.
    const auto orlando = bookWith("Orlando", false);
    awaitTask(api->addBookToCollection(shelf.id(), orlando));
    // The same kind of answer that says "no book" elsewhere: even false must lead to a reload
    // here. Orlando, filed just above, shows that it happened, since the wanted count goes from 1
    // to 2.
    pushAnswer = false;
    awaitTask(p->batchScanNow());
    EXPECT_EQ(pushed.last(), "/scan");
    EXPECT_EQ(
        pushedExtras.last().toMap(),
        (QVariantMap{{"collectionId", shelf.id()}, {"collectionName", "SF"}, {"batch", true}}));
    EXPECT_EQ(listed(*p), (QList<std::int64_t>{dune, kindred, solaris, beloved, orlando}));
    EXPECT_EQ(p->wantedCount(), 2);

    // Back from a book's page: the list is read again only when that page changed the book
    // (deleted it there).
    awaitTask(server.deleteResource(QStringLiteral("/api/books/%1").arg(orlando)));
    pushAnswer = QVariant();
    // openBook hands back no task to await, so what follows it has to be watched from outside. The
    // core already has four books here while the page still shows five.
    p->openBook(orlando);
    EXPECT_EQ(pushed.last(), QStringLiteral("/books/%1").arg(orlando));
    // Leaves time for a reload that must not come. Without the pause the check below would pass
    // even if one were on its way.
    QTest::qWait(50);
    EXPECT_EQ(p->bookCount(), 5);
    // True is the book page's word that it changed the book. Only now is the stale entry dropped,
    // and the count falls from 5 to 4.
    pushAnswer = true;
    p->openBook(orlando);
    ASSERT_TRUE(QTest::qWaitFor([&] { return p->bookCount() == 4; }));
    EXPECT_EQ(listed(*p), (QList<std::int64_t>{dune, kindred, solaris, beloved}));
    EXPECT_EQ(catalogueChanges, 0) << "nothing here changed the catalogue";
}

TEST_P(CollectionDetail, AnEmptyOrUnreadableCollectionSaysSo)
{
    auto empty = page(collectionOf("Nothing yet", {}));
    EXPECT_EQ(empty->bookCount(), 0);
    // The empty error text is what tells an empty collection from one that could not be read, as
    // both have no books to list.
    EXPECT_TRUE(empty->loadError().isEmpty());
    EXPECT_TRUE(empty->description().isEmpty());

    // A collection deleted meanwhile: the list area says why.
    const Collection gone = collectionOf("Gone", {bookWith("Orlando", true)});
    awaitTask(collections->deleteCollection(gone.id()));
    auto p = page(gone);
    EXPECT_TRUE(p->loadError().startsWith(tr("error") + ": ")) << p->loadError().toStdString();
}

// One switch of "owned" on a book with the given copies.
struct ToggleCase
{
    // Serves as trace label, book title and collection name at once, so the expected message below
    // can be put together from it.
    const char* name;
    bool ownedBefore;
    // "temporary" and "lent" need steps of their own during the setup; the other words are passed
    // on as the copy's status. That is why "lent" here reads "loaned" in copiesAfter.
    QStringList copiesBefore; // "available", "borrowed", "lent", "temporary"
    // How many copies the question counts ("" when none is asked), and the copies and active
    // loans after.
    QString question;
    QStringList copiesAfter;
    // Loans added during the case, its setup included. Loans of earlier cases stay in the core: by
    // "want, lent" one is active already, the setup makes it two, and the difference is the
    // expected 1.
    int loansAfter;
};

TEST_P(CollectionDetail, TogglingSwitchesOwnedAndTakesOnlyTheUsersOwnCopies)
{
    // The rules behind the rows: marking as owned adds one available copy unless the user has one
    // of their own, available or lent out; a borrowed or temporary copy does not count as one.
    // Marking as wanted asks about the available copies that are not temporary and deletes those,
    // while borrowed, loaned and temporary ones stay. With "available" and "borrowed" the question
    // thus counts 1 and "borrowed" is left.
    const ToggleCase cases[] = {
        {"own, no copy", false, {}, "", {"available"}, 0},
        {"own, available", false, {"available"}, "", {"available"}, 0},
        {"own, available and borrowed",
         false,
         {"available", "borrowed"},
         "",
         {"available", "borrowed"},
         0},
        {"own, lent", false, {"lent"}, "", {"loaned"}, 1},
        {"own, temporary only", false, {"temporary"}, "", {"available temporary", "available"}, 0},
        {"own, borrowed only", false, {"borrowed"}, "", {"borrowed", "available"}, 0},
        {"want, no copy", true, {}, "", {}, 0},
        {"want, available", true, {"available"}, "1", {}, 0},
        {"want, available and borrowed", true, {"available", "borrowed"}, "1", {"borrowed"}, 0},
        {"want, lent", true, {"lent"}, "", {"loaned"}, 1},
        {"want, temporary", true, {"temporary"}, "", {"available temporary"}, 0},
    };
    // Yes to whatever is asked, so a case with an empty question must show by the log that nothing
    // was asked, not by its outcome.
    answer = [](const QString&, const QVariantMap&) { return QVariant(true); };
    for (const ToggleCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Taken before the copies are made, so that the loan made by the setup itself falls within
        // the difference.
        const int loansBefore = activeLoans();
        const auto id = bookWith(c.name, c.ownedBefore);
        for (const QString& kind : c.copiesBefore) {
            if (kind == "temporary") {
                createCopy(id, {{"is_temporary", true}});
            } else if (kind == "lent") {
                lend(createCopy(id));
            } else {
                createCopy(id, {{"status", kind.toStdString()}});
            }
        }
        auto p = page(collectionOf(c.name, {id}));
        // Cleared after the setup and just before the toggle, so the exact counts and messages
        // below belong to this one change and not to an earlier case.
        asked.clear();
        askedArgs.clear();
        snackLog.clear();
        catalogueChanges = 0;

        awaitTask(p->toggleOwnedNow(id));

        EXPECT_EQ(ownedFlag(id), !c.ownedBefore);
        EXPECT_EQ(copiesOf(id), c.copiesAfter);
        EXPECT_EQ(activeLoans() - loansBefore, c.loansAfter);
        if (c.question.isEmpty()) {
            EXPECT_TRUE(asked.isEmpty()) << asked.join(", ").toStdString();
        } else {
            // Fatal on purpose: the next line reads the first entry of the arguments, which must
            // exist.
            ASSERT_EQ(asked, QStringList({"confirm"}));
            EXPECT_EQ(askedArgs.first()["count"].toString(), c.question);
        }
        const QString title = QString::fromLatin1(c.name);
        // The message names the new state, so a book owned before is reported as wanted. Comparing
        // the whole log also shows that only one message came.
        EXPECT_EQ(snackLog,
                  QStringList({"success: \"" + title + "\" - " +
                               tr(c.ownedBefore ? "marked_as_wanted" : "marked_as_owned")}));
        // Only an upper bound can be checked, as some of the message's time has already run off by
        // now.
        EXPECT_LE(snacks.deadline() - QDateTime::currentMSecsSinceEpoch(),
                  CollectionDetailController::kToggleMessageMs);
        EXPECT_EQ(catalogueChanges, 1);
        // The collection holds this one book, so the owned count is 1 or 0 and follows the flag
        // directly.
        EXPECT_EQ(p->ownedCount(), c.ownedBefore ? 0 : 1) << "the list was read again";
        EXPECT_FALSE(p->busy());
    }
}

TEST_P(CollectionDetail, DecliningTheCopiesQuestionChangesNothing)
{
    const auto id = bookWith("Dune", true);
    // Two copies that would both go, so that the question has to count 2. It comes before the
    // first write: when it is dismissed, the flag, both copies and the change count must be as
    // they were.
    createCopy(id);
    createCopy(id);
    auto p = page(collectionOf("Kept", {id}));
    answer = nullptr; // dismissed

    awaitTask(p->toggleOwnedNow(id));

    EXPECT_EQ(asked, QStringList({"confirm"}));
    EXPECT_EQ(askedArgs.first()["count"].toInt(), 2);
    EXPECT_TRUE(ownedFlag(id));
    EXPECT_EQ(copiesOf(id), QStringList({"available", "available"}));
    EXPECT_TRUE(snackLog.isEmpty());
    EXPECT_EQ(catalogueChanges, 0);
    EXPECT_FALSE(p->busy());
}

TEST_P(CollectionDetail, AToggleThatFailsSaysSo)
{
    // The book was deleted from the library meanwhile.
    const auto id = bookWith("Solaris", false);
    // The page reads its list before the book is deleted, so it still knows the book and can start
    // the toggle.
    auto p = page(collectionOf("Broken", {id}));
    awaitTask(server.deleteResource(QStringLiteral("/api/books/%1").arg(id)));

    awaitTask(p->toggleOwnedNow(id));

    ASSERT_EQ(snackLog.size(), 1);
    EXPECT_TRUE(snackLog.first().startsWith("error: " + tr("error_updating_status") + ": "))
        << snackLog.first().toStdString();
    EXPECT_EQ(catalogueChanges, 0);
    // The failure has to release the page too. While it is busy no other change can start, as
    // OneChangeRunsAtATime shows.
    EXPECT_FALSE(p->busy());
}

TEST_P(CollectionDetail, ACopyThatCannotGoSaysSoAndKeepsWhatWasWritten)
{
    const auto dune = bookWith("Dune", true);
    const auto first = createCopy(dune);
    createCopy(dune);
    auto p = page(collectionOf("Half done", {dune}));
    // Keeps the question open until it is answered by hand, which gives the test a moment between
    // the question and the writes to delete a copy.
    holdQuestions = true;

    // Kept and not awaited: the toggle runs up to its question and stops there. Awaiting it here
    // would never end, since the answer is given further down.
    auto toggle = p->toggleOwnedNow(dune);
    ASSERT_TRUE(QTest::qWaitFor([&] { return asked.size() == 1; }));
    // Gone meanwhile (another window): its deletion fails and stops the next one.
    awaitTask(server.deleteResource(QStringLiteral("/api/copies/%1").arg(first)));
    p->prompts()->answer(p->prompts()->open().first().serial, true);
    awaitTask(std::move(toggle));

    ASSERT_EQ(snackLog.size(), 1);
    EXPECT_TRUE(snackLog.first().startsWith("error: " + tr("error_updating_status") + ": "))
        << snackLog.first().toStdString();
    // The flag is written before the copies are deleted, so a failing copy leaves the book wanted
    // with its second copy still there. That is a real change of the catalogue, which is why it is
    // announced and the list read again in spite of the error.
    EXPECT_FALSE(ownedFlag(dune)) << "what was written stays written";
    EXPECT_EQ(copiesOf(dune), QStringList({"available"}));
    EXPECT_EQ(catalogueChanges, 1);
    EXPECT_EQ(p->ownedCount(), 0) << "the list shows what was stored";
    EXPECT_FALSE(p->busy());
}

TEST_P(CollectionDetail, OneChangeRunsAtATime)
{
    // Whatever waits on its question (a toggle, a removal, the deletion dialog), a chip tap, a
    // swipe or another deletion asked for meanwhile starts nothing.
    const struct
    {
        const char* name;
        // Each start returns the task itself, so the caller can hold it while the question is
        // open. The deletion needs no book and ignores the id.
        std::function<QCoro::Task<void>(CollectionDetailController&, std::int64_t)> start;
        const char* question;
    } cases[] = {
        {"toggle", [](auto& p, std::int64_t id) { return p.toggleOwnedNow(id); }, "confirm"},
        {"removal", [](auto& p, std::int64_t id) { return p.confirmRemovalNow(id); }, "confirm"},
        {"deletion", [](auto& p, std::int64_t) { return p.deleteCollectionNow(); },
         "deleteCollection"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto dune = bookWith("Dune", true);
        const auto kindred = bookWith("Kindred", false);
        createCopy(dune);
        const Collection shelf = collectionOf("Busy", {dune, kindred});
        auto p = page(shelf);
        asked.clear();
        settled.clear();
        holdQuestions = true;

        auto first = c.start(*p, dune);
        ASSERT_TRUE(QTest::qWaitFor([&] { return asked.size() == 1; }));
        EXPECT_EQ(asked.first(), c.question);
        EXPECT_TRUE(p->busy());

        // These three can be awaited although questions are held: each returns without asking
        // because the page is busy. If one did ask, the await would not come back.
        awaitTask(p->toggleOwnedNow(kindred));
        awaitTask(p->confirmRemovalNow(kindred));
        awaitTask(p->deleteCollectionNow());
        EXPECT_EQ(asked.size(), 1) << "nothing else asked";
        // Only the refused removal reports a tile, because a swipe has moved it out of place. The
        // toggle and the deletion have no tile to put back.
        EXPECT_EQ(settled, QList<qint64>({kindred})) << "the swiped tile goes back";
        EXPECT_FALSE(ownedFlag(kindred));

        // Declined: nothing changed, and the next change may run.
        p->prompts()->dismiss(p->prompts()->open().first().serial);
        awaitTask(std::move(first));
        EXPECT_FALSE(p->busy());
        EXPECT_TRUE(ownedFlag(dune));
        EXPECT_EQ(awaitTask(collections->getCollectionBooks(shelf.id())).size(), 2);
        EXPECT_TRUE(closedWith.isEmpty());
        holdQuestions = false;
        // Shows that the declined change has let go of the page. Kindred has no copies and is
        // being marked as owned, so this toggle needs no answer.
        awaitTask(p->toggleOwnedNow(kindred));
        EXPECT_TRUE(ownedFlag(kindred));
    }
}

TEST_P(CollectionDetail, ABookLeavesTheCollectionOnlyWhenTheUserSaysSo)
{
    const auto dune = bookWith("Dune", true);
    const auto kindred = bookWith("Kindred", false);
    const Collection shelf = collectionOf("Out", {dune, kindred});
    auto p = page(shelf);

    answer = nullptr;
    awaitTask(p->confirmRemovalNow(dune));
    EXPECT_EQ(asked, QStringList({"confirm"}));
    EXPECT_EQ(askedArgs.first()["message"].toString(), tr("remove_book_confirm") + " \"Dune\"");
    EXPECT_EQ(settled, QList<qint64>({dune}));
    // Asked of the core and not of the page, whose own list could look right without the book
    // having stayed.
    EXPECT_EQ(awaitTask(collections->getCollectionBooks(shelf.id())).size(), 2);

    answer = [](const QString&, const QVariantMap&) { return QVariant(true); };
    awaitTask(p->confirmRemovalNow(dune));
    EXPECT_EQ(listed(*p), (QList<std::int64_t>{kindred}));
    EXPECT_EQ(snackLog.last(), "success: \"Dune\" " + tr("removed_from_collection"));
    // The one entry is from the declined attempt. A tile is reported as settled when its removal
    // was declined or failed, not when the book has gone.
    EXPECT_EQ(settled.size(), 1) << "a removed tile does not come back";
    EXPECT_TRUE(ownedFlag(dune)) << "the book stays in the library";

    // Taken out elsewhere meanwhile: the failure is said and the tile goes back.
    awaitTask(collections->removeBookFromCollection(shelf.id(), kindred));
    awaitTask(p->confirmRemovalNow(kindred));
    EXPECT_TRUE(snackLog.last().startsWith("error: " + tr("error_removing_book") + ": "));
    EXPECT_EQ(settled.last(), kindred);
}

// Runs each TEST_P of this suite once for each value in kBothModes and names the runs with
// modeName. Without it the tests would have no parameter to run with.
INSTANTIATE_TEST_SUITE_P(Modes, CollectionDetail, kBothModes, modeName);

} // namespace
