// A collection's page over the real core, in both client modes: importing a book list file,
// sharing, the deletion dialog and the deletion, and the page's route by id.

#include "app/support/echo_translation.h"
#include "app/ui/collections/collection_detail_fixture.h"
#include "app/ui/support/prompt_answers.h"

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

// importMessage is static and works on the reply alone, so this is a plain test with no core and
// no client mode.
TEST(CollectionImportReply, ReadsAsItsMessage)
{
    // Stands in for the translations by giving back the key and its parameters, as in
    // "books_imported_count count=4". The expected texts thus show which keys and counts were
    // used, in no particular language.
    const auto text = [](const char* key, const TranslationParams& params) {
        return echoTranslation(QString::fromLatin1(key), params);
    };
    // The rules behind the rows: a missing "imported" counts as 0, and the skipped part is added
    // only when "errors" is a list with something in it, counting its entries. A status other than
    // 200 in these rows throws, naming the status and, if the reply has an "error" text, that text
    // in brackets.
    const struct
    {
        const char* name;
        int status;
        // The row with no errors spells out array(), because empty braces would not make a JSON
        // list.
        nlohmann::ordered_json data;
        QString message; // empty: fails with `failure`
        QString failure;
    } cases[] = {
        {"counts",
         200,
         {{"imported", 4}, {"errors", {"l.3"}}},
         "books_imported_count count=4 books_skipped_count count=1",
         ""},
        {"no imported",
         200,
         {{"errors", {"a", "b"}}},
         "books_imported_count count=0 books_skipped_count count=2",
         ""},
        {"empty errors",
         200,
         {{"imported", 3}, {"errors", nlohmann::ordered_json::array()}},
         "books_imported_count count=3",
         ""},
        {"errors not a list",
         200,
         {{"imported", 1}, {"errors", "l.2"}},
         "books_imported_count count=1",
         ""},
        {"server error", 500, nullptr, "", "Exception: Failed to import: 500"},
        {"refused file",
         422,
         {{"error", "not a book list"}},
         "",
         "Exception: Failed to import: 422 (not a book list)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ApiResponse reply;
        reply.statusCode = c.status;
        reply.data = c.data;
        if (c.message.isEmpty()) {
            try {
                CollectionDetailController::importMessage(reply, text);
                // Reached only when nothing was thrown, which would otherwise let a row that
                // should fail pass unnoticed.
                ADD_FAILURE() << "no failure";
            } catch (const std::exception& e) {
                EXPECT_EQ(QString::fromUtf8(e.what()), c.failure);
            }
        } else {
            EXPECT_EQ(CollectionDetailController::importMessage(reply, text), c.message);
        }
    }
}

TEST_P(CollectionDetail, ImportingAListFilesItsBooksAsOwned)
{
    // Dune is in the library and in the collection already, but only wanted. The import has to
    // find it again and mark it owned, not add a second one.
    const auto dune = bookWith("Dune", false, {{"author", "Frank Herbert"}});
    const Collection shelf = collectionOf("Imported", {dune});
    auto p = page(shelf);
    QFile csv(path("books.csv"));
    ASSERT_TRUE(csv.open(QIODevice::WriteOnly));
    // Five rows, one of them with neither title nor author. That one is skipped and four are
    // imported; with Dune already a member, the collection ends at 4 books and not 5.
    csv.write("title,author\nDune,Frank Herbert\n,\nSolaris,Stanislaw Lem\nKindred,Octavia "
              "Butler\nBeloved,Toni Morrison\n");
    // Closed so that the text is on disk before the page reads the file.
    csv.close();
    // Answers by the kind of question: the file dialog gets a URL as text, and the options that
    // follow get true, which files the books as owned.
    answer = [this](const QString& kind, const QVariantMap&) -> std::optional<QVariant> {
        if (kind == "openFile")
            return QVariant(QUrl::fromLocalFile(path("books.csv")).toString());
        return QVariant(true); // owned
    };

    awaitTask(p->importBooksNow());

    // The file is chosen before the options are asked for, and the second question names the file
    // by its base name and not by its path.
    EXPECT_EQ(asked, QStringList({"openFile", "importOptions"}));
    EXPECT_EQ(askedArgs[1]["fileText"].toString(), tr("selected_file") + " books.csv");
    ASSERT_EQ(snackLog.size(), 2);
    EXPECT_EQ(snackLog[0], "loading: " + tr("importing_books"));
    EXPECT_EQ(snackLog[1], "success: " + tr("books_imported_count", {{"count", "4"}}) + " " +
                               tr("books_skipped_count", {{"count", "1"}}));
    EXPECT_EQ(p->bookCount(), 4) << "the list was read again";
    EXPECT_EQ(p->ownedCount(), 4);
    EXPECT_EQ(copiesOf(dune), QStringList({"available"})) << "an owned book has its copy";
    // One announcement for the whole import, not one for each book.
    EXPECT_EQ(catalogueChanges, 1);
    EXPECT_FALSE(p->busy());
}

TEST_P(CollectionDetail, AnImportStopsAtAFileTooLargeOrAChoiceNotMade)
{
    auto p = page(collectionOf("Bounded", {}));
    QFile big(path("huge.csv"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    // One byte over the limit, the smallest size that has to be refused. The cast makes the
    // addition in 64 bits.
    ASSERT_TRUE(big.resize(qint64(booklist::kMaxFileBytes) + 1)); // sparse: nothing is written
    big.close();
    answer = [this](const QString& kind, const QVariantMap&) -> std::optional<QVariant> {
        if (kind == "openFile")
            return QVariant(QUrl::fromLocalFile(path("huge.csv")).toString());
        // Would let the import go on if the options were asked for after all, so the log of
        // questions below is what proves the early stop.
        return QVariant(false);
    };
    awaitTask(p->importBooksNow());
    EXPECT_EQ(asked, QStringList({"openFile"})) << "refused before any further step";
    ASSERT_EQ(snackLog.size(), 1);
    EXPECT_TRUE(snackLog.first().startsWith("error: " + tr("error_importing_books") + ": "));

    // No file chosen, or the options dismissed: nothing happens.
    asked.clear();
    snackLog.clear();
    answer = nullptr;
    awaitTask(p->importBooksNow());
    answer = [this](const QString& kind, const QVariantMap&) -> std::optional<QVariant> {
        if (kind == "openFile")
            return QVariant(QUrl::fromLocalFile(path("huge.csv")).toString());
        return std::nullopt;
    };
    // The same path as before, now cut down to a few bytes. The file passes the size check this
    // time, and the import gets as far as its options.
    QFile small(path("huge.csv"));
    ASSERT_TRUE(small.open(QIODevice::WriteOnly | QIODevice::Truncate));
    small.write("title\nDune\n");
    small.close();
    awaitTask(p->importBooksNow());
    // Two runs in one log: the first ends at the file dialog, the second goes on to the options
    // and ends there. Neither has a message, because giving up a choice is not an error.
    EXPECT_EQ(asked, QStringList({"openFile", "openFile", "importOptions"}));
    EXPECT_TRUE(snackLog.isEmpty());
    EXPECT_EQ(catalogueChanges, 0);
    EXPECT_FALSE(p->busy());
}

TEST_P(CollectionDetail, SharingSaysWhatBecameOfTheList)
{
    // The accents are there to show that the name reaches the share sheet unchanged.
    auto p = page(collectionOf("Été", {}));
    const struct
    {
        ShareSheet::Outcome outcome;
        bool fails;
        QStringList messages;
    } cases[] = {
        {ShareSheet::Outcome::Saved, false, {"success: " + tr("collection_exported")}},
        {ShareSheet::Outcome::Copied, false, {"success: " + tr("collection_list_copied")}},
        {ShareSheet::Outcome::Dismissed, false, {}},
        {ShareSheet::Outcome::Saved,
         true,
         {"error: " + tr("error_sharing_collection") + ": the share sheet is gone"}},
    };
    // The outcome and the failure are set for each round and the message log is cleared, while the
    // shared names add up over the whole loop.
    for (const auto& c : cases) {
        snackLog.clear();
        snacks.hide();
        shareOutcome = c.outcome;
        shareFailure = c.fails;
        awaitTask(p->shareNow());
        EXPECT_EQ(snackLog, c.messages);
    }
    // Four rounds, four names: the dismissed and the failing one reached the share sheet as well,
    // so their results come from there and not from an earlier stop.
    EXPECT_EQ(sharedNames.size(), 4);
    EXPECT_EQ(sharedNames.first(), QStringLiteral("Été"));
}

// The deletion dialog over a collection of `books` members, one of them also in another
// collection; `answerWith` is the dialog's answer (none: dismissed, a tap outside).
struct DialogCase
{
    const char* name;
    int books;
    // Brought about by asking for an id the core does not know, while the page itself stays on a
    // real collection.
    bool previewFails;
    // Three answers in one field: none for a tap outside, false for deleting the collection alone,
    // true for the ticked box.
    std::optional<bool> answerWith;
    CollectionDeleteOutcome outcome;
};

TEST_P(CollectionDetail, TheDeletionDialogOffersTheBooksOnlyWhenThePreviewCountsSome)
{
    // The ticked box counts only if the preview found books to delete. For an empty collection or
    // a failed preview, true still comes out as collectionOnly, so books are not deleted on an
    // answer to a choice that was not offered.
    const DialogCase cases[] = {
        {"empty, delete", 0, false, false, CollectionDeleteOutcome::collectionOnly},
        {"empty, delete ticked", 0, false, true, CollectionDeleteOutcome::collectionOnly},
        {"empty, outside", 0, false, std::nullopt, CollectionDeleteOutcome::cancelled},
        {"books, delete", 5, false, false, CollectionDeleteOutcome::collectionOnly},
        {"books, delete ticked", 5, false, true, CollectionDeleteOutcome::withBooks},
        {"books, outside", 5, false, std::nullopt, CollectionDeleteOutcome::cancelled},
        {"no preview, delete", 5, true, false, CollectionDeleteOutcome::collectionOnly},
        {"no preview, delete ticked", 5, true, true, CollectionDeleteOutcome::collectionOnly},
    };
    // Shared by the cases. Each one that has books files its first here too, which makes that book
    // the one the preview must count as kept.
    const Collection other = collectionOf("Other", {});
    for (const DialogCase& c : cases) {
        SCOPED_TRACE(c.name);
        QList<std::int64_t> ids;
        for (int i = 0; i < c.books; ++i)
            ids << bookWith(std::string(c.name) + " " + std::to_string(i), true);
        // An empty list has no first element to file.
        if (!ids.isEmpty())
            awaitTask(api->addBookToCollection(other.id(), ids.first()));
        const Collection shelf = collectionOf(QString::fromLatin1(c.name), ids);
        auto p = page(shelf);
        asked.clear();
        askedArgs.clear();
        answer = [&c](const QString&, const QVariantMap&) -> std::optional<QVariant> {
            if (!c.answerWith)
                return std::nullopt;
            return QVariant(*c.answerWith);
        };
        // A preview that fails: the collection is not known to the core.
        const QString id = c.previewFails ? QStringLiteral("no-such-collection") : shelf.id();

        // Called directly and not through the page, so that the outcome can be read without the
        // deletion that would follow it.
        const CollectionDeleteOutcome outcome =
            awaitTask(confirmCollectionDeletion(p->prompts(), *collections, id, *settings));

        // Compared as text, so that a mismatch prints the outcomes by name.
        EXPECT_EQ(toString(outcome), toString(c.outcome));
        ASSERT_EQ(asked, QStringList({"deleteCollection"}));
        const QVariantMap args = askedArgs.first();
        const bool offered = c.books > 0 && !c.previewFails;
        EXPECT_EQ(args["hasBooks"].toBool(), offered);
        if (offered) {
            // With five members, one of them also in "Other", the dialog has to say 4 to delete
            // and 1 to keep.
            EXPECT_EQ(args["toDelete"].toLongLong(), c.books - 1);
            EXPECT_EQ(args["toKeep"].toLongLong(), 1);
            EXPECT_EQ(args["summary"].toString(),
                      tr("delete_collection_preview_summary",
                         {{"to_delete", QString::number(c.books - 1)}, {"to_keep", "1"}}));
        } else {
            // Without books to offer the summary is left out altogether, not sent as an empty
            // text.
            EXPECT_FALSE(args.contains("summary"));
        }
        // The dialog deletes nothing itself.
        EXPECT_EQ(awaitTask(collections->getCollectionBooks(shelf.id())).size(), c.books);
    }
    EXPECT_EQ(toString(CollectionDeleteOutcome::withBooks), "CollectionDeleteOutcome.withBooks");

    // Prompts gone before the dialog could open: cancelled, nothing asked.
    asked.clear();
    EXPECT_EQ(awaitTask(confirmCollectionDeletion(nullptr, *collections, other.id(), *settings)),
              CollectionDeleteOutcome::cancelled);
    EXPECT_TRUE(asked.isEmpty());
}

TEST_P(CollectionDetail, DeletingWithTheBooksKeepsThoseInUseAndClosesThePage)
{
    // Five members: one also in another collection, one lent out; the other three go.
    QList<std::int64_t> ids;
    for (const char* title : {"Dune", "Kindred", "Solaris", "Beloved", "Orlando"})
        ids << bookWith(title, true);
    const Collection elsewhere = collectionOf("Elsewhere", {ids[0]});
    lend(createCopy(ids[1]));
    const Collection shelf = collectionOf("Going", ids);
    auto p = page(shelf);
    // True is the ticked box, so the books are to go with the collection.
    answer = [](const QString&, const QVariantMap&) { return QVariant(true); };

    awaitTask(p->deleteCollectionNow());

    EXPECT_EQ(askedArgs.first()["toDelete"].toLongLong(), 3);
    EXPECT_EQ(askedArgs.first()["toKeep"].toLongLong(), 2);
    // The page closes with true, its sign to whoever opened it that the collection has gone.
    EXPECT_EQ(closedWith, QVariantList({true}));
    // Books were deleted, so the catalogue changed. Deleting the collection alone announces
    // nothing, as DeletingTheCollectionAloneKeepsItsBooks checks.
    EXPECT_EQ(catalogueChanges, 1);
    EXPECT_EQ(titles(), QStringList({"Dune", "Kindred"}));
    QStringList left;
    for (const Collection& c : awaitTask(collections->getCollections()))
        left << c.name();
    EXPECT_EQ(left, QStringList({"Elsewhere"}));
}

// The page closes while its change runs: the change goes through and is announced all the same.
TEST_P(CollectionDetail, AChangeUnderWayWhenThePageClosesIsFinishedAndAnnounced)
{
    QFile csv(path("more.csv"));
    ASSERT_TRUE(csv.open(QIODevice::WriteOnly));
    csv.write("title,author\nSolaris,Stanislaw Lem\n");
    csv.close();
    const auto dune = bookWith("Dune", true);
    // Gives the first change a copy to ask about. Without it the toggle would ask nothing, and the
    // page would not be closed on an answer.
    createCopy(dune);
    const Collection shelf = collectionOf("Closing", {dune});

    std::unique_ptr<CollectionDetailController> p;
    // Counts down to the answer that closes the page. The import has two questions: the file
    // dialog takes it from 2 to 1, the options from 1 to 0, and only then does the page go.
    int questionsLeft = 0;
    // Every question is answered yes; right after the last answer reached the page, and before
    // the core answers the change it started, the page closes.
    answer = [&](const QString& kind, const QVariantMap&) -> std::optional<QVariant> {
        // The closing is put off until the answer has been taken. Destroying the page right here
        // would pull it away while its question is still being answered.
        if (--questionsLeft == 0)
            onceTheAnswerIsTaken([&] { p.reset(); });
        if (kind == "openFile")
            return QVariant(QUrl::fromLocalFile(path("more.csv")).toString());
        return QVariant(true);
    };
    // The order matters, since the rows share one collection and build on each other: Dune loses
    // its copy, Solaris is imported beside it, and the last row deletes both with the collection.
    const struct
    {
        const char* name;
        int questions;
        std::function<QCoro::Task<void>(CollectionDetailController&)> change;
        // Asks the core, as the page that made the change no longer exists by then.
        std::function<bool()> done;
    } changes[] = {
        {"wanted, its copy taken", 1,
         [&](CollectionDetailController& page) { return page.toggleOwnedNow(dune); },
         [&] { return !ownedFlag(dune) && copiesOf(dune).isEmpty(); }},
        {"a list imported", 2,
         [](CollectionDetailController& page) { return page.importBooksNow(); },
         [&] {
             return titles() == QStringList({"Dune", "Solaris"});
         }},
        {"deleted with its books", 1,
         [](CollectionDetailController& page) { return page.deleteCollectionNow(); },
         [&] { return titles().isEmpty(); }},
    };
    int announced = 0;
    for (const auto& c : changes) {
        SCOPED_TRACE(c.name);
        p = page(shelf);
        questionsLeft = c.questions;
        // The task goes on after the page it was started on has been destroyed, so from the last
        // answer onwards the change must not rely on the page.
        awaitTask(c.change(*p));
        EXPECT_EQ(p, nullptr) << "the page closed during the change";
        EXPECT_TRUE(c.done());
        // The count is not reset between rows, so it has to read 1, 2 and 3: one announcement for
        // each change, none lost and none doubled.
        EXPECT_EQ(catalogueChanges, ++announced);
    }
    EXPECT_TRUE(awaitTask(collections->getCollections()).isEmpty());
}

TEST_P(CollectionDetail, DeletingTheCollectionAloneKeepsItsBooks)
{
    const auto dune = bookWith("Dune", true);
    const Collection shelf = collectionOf("Alone", {dune});
    auto p = page(shelf);
    // False is the unticked box: the collection goes and its books stay.
    answer = [](const QString&, const QVariantMap&) { return QVariant(false); };
    awaitTask(p->deleteCollectionNow());
    EXPECT_EQ(closedWith, QVariantList({true}));
    EXPECT_EQ(catalogueChanges, 0);
    EXPECT_EQ(titles(), QStringList({"Dune"}));

    // Cancelled: the page stays; gone already: the failure is said and the page stays.
    closedWith.clear();
    // Dune survived the deletion above, so it can be a member of the second collection.
    auto again = page(collectionOf("Twice", {dune}));
    answer = nullptr;
    awaitTask(again->deleteCollectionNow());
    EXPECT_TRUE(closedWith.isEmpty());
    answer = [](const QString&, const QVariantMap&) { return QVariant(false); };
    // Deleted behind the page's back. The dialog still opens, only without the choice of the
    // books, and the failure comes from the deletion after the answer.
    awaitTask(collections->deleteCollection(again->collectionId()));
    awaitTask(again->deleteCollectionNow());
    EXPECT_TRUE(closedWith.isEmpty());
    EXPECT_TRUE(snackLog.last().startsWith("error: " + tr("error_deleting_collection") + ": "));
}

TEST_P(CollectionDetail, ATypedAddressFindsTheCollectionByItsId)
{
    const Collection shelf = collectionOf("Typed", {});
    // A table with only the collection routes. They get the repository because a typed address
    // brings nothing but an id, from which the collection has to be looked up.
    RouteTable table;
    registerCollectionRoutes(table, *collections);
    AppRouter router(std::move(table), ScreenRegistry(), nullptr);

    // No extra is passed, so the page's collection argument can only come from that lookup.
    awaitTask(router.go("/collections/" + shelf.id()));
    ASSERT_NE(router.currentPage(), nullptr);
    EXPECT_EQ(router.currentPage()->screen(), "CollectionDetailScreen");
    const QVariant arg = router.currentPage()->args().value("collection");
    // Has to be fatal and come first: the cast below reads the variant's raw data and checks no
    // type itself.
    ASSERT_EQ(arg.metaType(), QMetaType::fromType<Collection>());
    EXPECT_EQ(static_cast<const Collection*>(arg.constData())->name(), "Typed");

    // An id the core does not know leads to the not-found screen, not to a collection page without
    // a collection.
    awaitTask(router.go("/collections/no-such-collection"));
    EXPECT_EQ(router.currentPage()->screen(), "NotFoundScreen");

    // Handed over by the page that opens it: used as it is.
    awaitTask(router.go("/collections/" + shelf.id(), QVariant::fromValue(shelf)));
    EXPECT_EQ(router.currentPage()->screen(), "CollectionDetailScreen");
}

} // namespace
