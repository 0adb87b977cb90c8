// The review of what a linked device sent, over operations really received from the other
// installation: single and bulk decisions, the reset behind its question, failures that keep
// the list; and the texts of the device cards and the review cards.

#include "app/ui/devices/device_pairing_fixture.h"

#include "providers/devices/device_sync_texts.h"
#include "services/translation_service.h"
#include "ui/devices/sync_review/pending_op_words.h"
#include "ui/loans/loans_fixture.h"

#include <gmock/gmock.h>

using namespace vellumora;
using namespace vellumora::testing;

namespace {

// Follows operations from a linked device through their review. A pull puts them in the provider's
// waiting list, the review controller shows each as a card, and a decision goes back through the
// provider, which removes the card or keeps it with a reason. Core failures are played by a
// provider whose calls are replaced. The plain tests further down need no device: they hand dates,
// link records and review JSON straight to the functions that word them. Texts mostly stay keys,
// so an expectation names the key and what was filled in.
class SyncReview : public DevicePairingTest
{
protected:
    // Two books of the other installation wait here for review.
    void receiveTwo()
    {
        const std::int32_t id = pairBoth();
        // The order matters: Middlemarch becomes the first card and Beloved the second, and the
        // tests decide by row.
        createOtherBook("Middlemarch");
        createOtherBook("Beloved");
        awaitTask(
            provider->triggerSync(id, QStringLiteral("pull"),
                                  QStringLiteral("http://127.0.0.2:%1").arg(otherListenerPort)));
        // A failed ASSERT leaves only this helper; the test that called it goes on.
        ASSERT_EQ(provider->pendingReviewCount(), 2);
    }
    // Takes the provider as an argument so that a failing one can be reviewed as well. The prompts
    // are answered from `answer`, while `asked` and `lastArgs` record what was asked.
    SyncReviewController& review(DeviceSyncProvider& over)
    {
        reviewPage = std::make_unique<SyncReviewController>(over, snackBars, deviceTestText);
        answeringPrompts = answerPromptsOf(reviewPage->prompts(), answering, asked, lastArgs);
        return *reviewPage;
    }
    void TearDown() override
    {
        reviewPage.reset();
        DevicePairingTest::TearDown();
    }

    std::unique_ptr<SyncReviewController> reviewPage;
    // Set before the call that asks: false cancels, true confirms, and a text picks one of the
    // pairing sheet's choices. It is read when the prompt comes, so a later change counts for the
    // next one.
    QVariant answer;
    // Kept here: the prompts hold it by reference.
    PromptAnswer answering = [this](const QString&, const QVariantMap&) { return answer; };
    QStringList asked;
    QVariantMap lastArgs;
    ScopedConnection answeringPrompts;
};

TEST_P(SyncReview, OneDecisionRemovesItsCardAndApprovingAddsTheBook)
{
    receiveTwo();
    SyncReviewController& page = review(*provider);
    page.open();
    // open() returns before its read has ended; the banner and the cards are compared after it.
    ASSERT_TRUE(waitUntil([&] { return !page.isLoading(); }));
    EXPECT_EQ(page.bannerText(), "sync_review_banner 2");
    auto* ops = page.operations();
    ASSERT_EQ(ops->rowCount(), 2);
    const auto role = [&](int row, const char* name) {
        return ops->data(ops->index(row, 0), ops->roleNames().key(name));
    };
    EXPECT_EQ(role(0, "operation"), "INSERT");
    EXPECT_EQ(role(0, "tone"), "green");
    EXPECT_EQ(role(0, "operationWord"), "sync_op_insert");
    EXPECT_EQ(role(0, "fromText"), "sync_review_from_device");

    awaitTask(page.decideOne(role(0, "opId").toInt(), true));
    EXPECT_EQ(messages.last(), "success: sync_review_approved 1");
    EXPECT_EQ(ops->rowCount(), 1);
    EXPECT_TRUE(titles().contains("Middlemarch"));
    // Row 0 is read again: the approved card has left the list and Beloved has moved up into its
    // place.
    awaitTask(page.decideOne(role(0, "opId").toInt(), false));
    EXPECT_EQ(messages.last(), "info: sync_review_rejected 1");
    EXPECT_TRUE(page.isEmpty());
    EXPECT_FALSE(titles().contains("Beloved"));
    // A decision on an operation that is gone counts nothing and says nothing.
    const int said = int(messages.size());
    awaitTask(page.decideOne(12345, true));
    EXPECT_EQ(messages.size(), said);
}

TEST_P(SyncReview, BulkDecisionsAndTheResetBehindItsQuestion)
{
    receiveTwo();
    SyncReviewController& page = review(*provider);
    // Cancelling comes first, while two operations still wait, so a reset run by mistake would
    // show in the count.
    answer = false;
    awaitTask(page.askReset());
    EXPECT_EQ(asked, QStringList{"confirmReset"});
    EXPECT_EQ(provider->pendingReviewCount(), 2) << "cancelled: nothing reset";
    awaitTask(page.decideAll(true));
    EXPECT_EQ(messages.last(), "success: sync_review_approved 2");
    EXPECT_TRUE(page.isEmpty());
    EXPECT_TRUE(titles().contains("Beloved"));

    answer = true;
    awaitTask(page.askReset());
    // Only the wording is fixed here; the pattern accepts any number of operations.
    EXPECT_THAT(messages.last().toStdString(),
                ::testing::MatchesRegex("info: operations_reset_count [0-9]+"));
}

// A core that fails every decision: the list stays and the failure is said, not "0 approved".
DeviceSyncProvider::Calls failingDecisions(std::vector<protocol::CorePendingReviewOp> waiting)
{
    // Starts from the core's own calls and replaces those the test decides about; the rest still
    // reach the core.
    DeviceSyncProvider::Calls calls = DeviceSyncProvider::Calls::core();
    // Every read returns the same list, so reading again after a failed decision changes nothing.
    // The coroutine reads the list from the lambda's capture, so the stored function has to
    // outlive the read.
    calls.pendingReview = [waiting]() -> QCoro::Task<std::vector<protocol::CorePendingReviewOp>> {
        co_return waiting;
    };
    const auto refuse = []() -> QCoro::Task<std::uint32_t> {
        throw std::runtime_error("database is locked");
        // Never reached, but it makes the lambda a coroutine. Without it the exception would leave
        // the call itself instead of the task that is awaited.
        co_return 0u;
    };
    calls.approveAll = refuse;
    calls.rejectAll = refuse;
    calls.reset = refuse;
    calls.approve = [](std::vector<std::int32_t>) -> QCoro::Task<std::uint32_t> {
        throw std::runtime_error("database is locked");
        co_return 0u;
    };
    return calls;
}

TEST_P(SyncReview, FailedDecisionsKeepTheListAndSayWhy)
{
    // Put in the list twice to get a count of two, so both cards have id 1.
    const protocol::CorePendingReviewOp op{
        1, "book", 4, "UPDATE", std::string("{}"), "device:Desk", "2024-03-01T07:04:00"};
    DeviceSyncProvider failing(failingDecisions({op, op}));
    // Loaded before the review is built over it, so the decisions below have two operations to
    // fail on.
    awaitTask(failing.loadPendingReview());
    SyncReviewController& page = review(failing);
    for (const bool approve : {true, false}) {
        awaitTask(page.decideAll(approve));
        EXPECT_EQ(messages.last(), "error: sync_review_failed: database is locked");
        EXPECT_EQ(failing.pendingReviewCount(), 2);
    }
    answer = true;
    awaitTask(page.askReset());
    EXPECT_EQ(messages.last(), "error: sync_review_failed: database is locked");
    // Emptied so that the comparison below covers everything said: one message, not the same
    // failure twice.
    messages.clear();
    awaitTask(page.decideOne(1, true));
    EXPECT_EQ(messages, QStringList{"error: sync_review_failed: database is locked"})
        << "a failed single decision keeps its card and says why";
    EXPECT_EQ(failing.pendingReviewCount(), 2);
    EXPECT_EQ(failing.error(), "database is locked");
}

// The other installation sends a book, a copy of it and a second book. The copy approved alone
// has no book here yet: the core cannot apply it, and the approval says so instead of dropping its
// card. Once the user turned the book down, the copy waits for the user's choice (bring the book
// back, or drop the copy on both), which approving all leaves to it.
TEST_P(SyncReview, AnApprovalTheCoreCouldNotApplyKeepsItsCardAndSaysWhy)
{
    const std::int32_t id = pairBoth();
    ASSERT_EQ(
        awaitTask(otherApi.post("/api/setup", nlohmann::ordered_json{{"library_name", "Office"}}))
            .statusCode,
        200);
    createOtherBook("Middlemarch");
    // The copy needs the book's id as the other installation numbers it, so it is read back from
    // there.
    const auto books = awaitTask(otherApi.get("/api/books")).data["books"];
    ASSERT_EQ(books.size(), 1u);
    // Integer division by 100 accepts any status from 200 to 299.
    ASSERT_EQ(
        awaitTask(otherApi.post("/api/copies", nlohmann::ordered_json{{"book_id", books[0]["id"]}}))
                .statusCode /
            100,
        2);
    createOtherBook("Beloved");
    awaitTask(provider->triggerSync(id, QStringLiteral("pull"),
                                    QStringLiteral("http://127.0.0.2:%1").arg(otherListenerPort)));
    // Three operations wait: Middlemarch, its copy and Beloved.
    ASSERT_EQ(provider->pendingReviewCount(), 3);
    SyncReviewController& page = review(*provider);
    auto* ops = page.operations();
    // Takes the first card of the type from the top. For a book that is Middlemarch, which was
    // sent before Beloved; -1 means no such card.
    const auto idOf = [&](const char* type) {
        for (int row = 0; row < ops->rowCount(); ++row)
            if (provider->pendingOp(ops->cardAt(row).id)->entityType == type)
                return ops->cardAt(row).id;
        return -1;
    };
    // Kept as an id and not a row, since rows move up as cards leave.
    const int copy = idOf("copy");

    messages.clear();
    awaitTask(page.decideOne(copy, true));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_THAT(messages[0].toStdString(),
                ::testing::StartsWith("warning: sync_review_not_applied "));
    // The text ends in a space, so a message of the same length would have no reason behind it.
    EXPECT_GT(messages[0].size(), QStringLiteral("warning: sync_review_not_applied ").size())
        << "with the reason";
    ASSERT_NE(provider->pendingOp(copy), nullptr) << "the card stays";
    EXPECT_EQ(ops->rowCount(), 3);

    // Turning Middlemarch down leaves the copy and Beloved, and the copy now refers to a book
    // refused here.
    awaitTask(page.decideOne(idOf("book"), false));
    ASSERT_EQ(ops->rowCount(), 2);
    // Either row may be the copy's, so one filled reason is enough.
    EXPECT_FALSE(ops->cardAt(0).reason.isEmpty() && ops->cardAt(1).reason.isEmpty())
        << "the card shows why it waits";

    // Approve all applies what it can and says what stays.
    awaitTask(page.decideAll(true));
    // Beloved is the one applied and the copy the one that stays. With something left over the
    // message is a warning, not a success.
    EXPECT_EQ(messages.last(), "warning: sync_review_applied_count 1, sync_review_stay_count 1");
    ASSERT_EQ(ops->rowCount(), 1);
    EXPECT_EQ(ops->cardAt(0).id, copy);
    EXPECT_EQ(titles(), QStringList{"Beloved"});

    // The pairing page's sheet leads to the review, and its approve-all says the same.
    awaitTask(TranslationService::loadTranslations());
    QStringList sheetAsked;
    QVariantMap sheetArgs;
    // Shares the answer with the review's prompts but records into its own lists, so the two do
    // not mix.
    const ScopedConnection answeringSheet =
        answerPromptsOf(controller->prompts(), answering, sheetAsked, sheetArgs);
    answer = QStringLiteral("review");
    // The prompt's answer is acted on after this call returns, hence the wait on what it leads to.
    controller->openPendingActions();
    ASSERT_TRUE(waitUntil([&] { return !went.isEmpty(); }));
    EXPECT_EQ(went, QStringList{"/sync-review"});
    answer = QStringLiteral("approve");
    controller->openPendingActions();
    // Waits for the wording itself, because the list already holds messages from the review.
    ASSERT_TRUE(waitUntil([&] { return messages.last().startsWith("warning: 0 applied"); }))
        << messages.join('\n').toStdString();
    EXPECT_EQ(messages.last(), "warning: 0 applied, 1 still waits");
    // Approving all from the sheet leaves the copy to the user as well.
    EXPECT_EQ(provider->pendingReviewCount(), 1);
}

INSTANTIATE_TEST_SUITE_P(Bridge, SyncReview, ::testing::Values(true), modeName);

TEST(DeviceSyncTexts, LastSynced)
{
    // A fixed present, so the ages below do not depend on when the test runs.
    const QDateTime now = QDateTime::fromString("2024-03-02T12:00:00Z", Qt::ISODate);
    // Ages are cut down to whole units: 61 minutes are 1 hour, 23 hours and 59 minutes are 23
    // hours, and 24 hours are 1 day. 59 seconds read as just now, and so does a time ten minutes
    // ahead, as two devices' clocks may differ. Missing, empty and unreadable times all read as
    // never synced.
    const struct
    {
        std::optional<QString> at;
        const char* shown;
    } cases[] = {
        {now.addSecs(-59).toString(Qt::ISODate), "synced_just_now"},
        {now.addSecs(-61 * 60).toString(Qt::ISODate), "synced_hours_ago 1"},
        {now.addSecs(-(23 * 60 + 59) * 60).toString(Qt::ISODate), "synced_hours_ago 23"},
        {now.addSecs(-24 * 3600).toString(Qt::ISODate), "synced_days_ago 1"},
        {now.addSecs(-5 * 60).toString(Qt::ISODate), "synced_minutes_ago 5"},
        {now.addSecs(600).toString(Qt::ISODate), "synced_just_now"},
        {QStringLiteral("junk"), "never_synced"},
        {QString(), "never_synced"},
        {std::nullopt, "never_synced"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(device_sync_texts::lastSynced(c.at, now, deviceTestText, parseLocaleTag("en")),
                  c.shown)
            << c.at.value_or("<none>").toStdString();
}

TEST(DeviceSyncTexts, CardsOfTheReview)
{
    using namespace device_sync_texts;
    // A date loses its time of day; an empty or unreadable one comes back as it is.
    EXPECT_EQ(pairedDate("2024-03-01T10:20:30Z"), "01/03/2024");
    EXPECT_EQ(pairedDate(""), "");
    EXPECT_EQ(pairedDate("soon"), "soon");
    // 100 characters fit. One more and the text is cut to 97 with three dots after it, which makes
    // 100 again.
    EXPECT_EQ(payloadSummary(QString(100, 'a')), QString(100, 'a'));
    EXPECT_EQ(payloadSummary(QString(101, 'a')), QString(97, 'a') + "...");
    // The prefix is matched in lower case only: "device:Laptop" becomes "Device Laptop", while
    // "Device:Laptop" is left alone. An empty name leaves the word with its space.
    EXPECT_EQ(source("device:"), "Device ");
    EXPECT_EQ(source("device:Laptop"), "Device Laptop");
    EXPECT_EQ(source("Device:Laptop"), "Device:Laptop");
    EXPECT_EQ(clockTime("2024-03-01T07:04:00"), "07:04");
    // An offset is converted to UTC, 07:04 at +02:00 being 05:04. A time without one is shown as
    // written, and so is text that is no time.
    EXPECT_EQ(clockTime("2024-03-01T07:04:00+02:00"), "05:04");
    EXPECT_EQ(clockTime("2024-03-01T07:04:00Z"), "07:04");
    EXPECT_EQ(clockTime("word"), "word");
    // Seconds become minutes and two-digit seconds; below a minute the 0 stays in front.
    EXPECT_EQ(countdown(300), "5:00");
    EXPECT_EQ(countdown(59), "0:59");
    // Operation names are matched in capitals: lower-case "insert" gets the neutral grey and not
    // the green of INSERT.
    EXPECT_EQ(PendingOpListModel::toneOf("insert"), "grey");
    EXPECT_EQ(PendingOpListModel::toneOf("DELETE"), "red");
}

// What the devices page and the review say of a link whose library changed under it; texts stay
// keys, with what they fill.
TEST(DeviceSyncTexts, ALinkBroughtLevel)
{
    using namespace device_sync_texts;
    const auto now = QDateTime::fromString("2024-03-08T12:00:00Z", Qt::ISODate);
    // `unanswered` comes last with an empty default, because only one case sets it.
    const auto device = [](std::optional<std::string> pending, std::optional<std::string> after,
                           std::optional<std::string> side, std::string at,
                           std::optional<std::string> unanswered = {}) {
        protocol::CoreLinkedDevice linked;
        linked.name = "Office PC";
        linked.levelUnansweredAt = std::move(unanswered);
        linked.levelPending = std::move(pending);
        linked.levelledAfter = std::move(after);
        linked.levelledSide = std::move(side);
        linked.levelledAt = std::move(at);
        return linked;
    };
    // Adds a placeholder to each key, so the expected texts show whether it was filled: with a
    // date on the page, with the device's name in the review. The pending and unanswered notes
    // leave it open.
    const auto named = [](const QString& key) { return key + QStringLiteral(" %s"); };
    // What is pending goes before what is finished: the rollback case also carries a finished
    // restore, yet the page speaks only of the rollback. The review's notice depends on age: one
    // day before `now` it is still given, after 17 days it is not. A kind or a side outside the
    // known words gives empty texts, not a raw key.
    const struct
    {
        protocol::CoreLinkedDevice device;
        const char* page;
        const char* review;
    } cases[] = {
        {device({}, {}, {}, ""), "", ""},
        // Not yet level: the page says the next sync brings it level; the review says nothing.
        {device("rollback", "restore", "here", "2024-03-01T10:00:00Z"),
         "device_level_pending_rollback %s", ""},
        // The device synced without taking part: it must be updated first.
        {device("reset", {}, {}, "", "2024-03-08T10:00:00Z"), "device_level_unanswered_reset %s",
         ""},
        {device({}, "restore", "here", "2024-03-08T10:00:00Z"),
         "device_level_here_restore 08/03/2024", "sync_review_level_here_restore Office PC"},
        {device({}, "reset", "there", "2024-03-07T10:00:00Z"),
         "device_level_there_reset 07/03/2024", "sync_review_level_there_reset Office PC"},
        // A week on, the review no longer says it; the page still does.
        {device({}, "merge", "there", "2024-02-20T10:00:00Z"),
         "device_level_there_merge 20/02/2024", ""},
        // What a later build may write is shown as nothing.
        {device("moved", {}, {}, ""), "", ""},
        {device({}, "restore", "elsewhere", "2024-03-08T10:00:00Z"), "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(levelNote(c.device, named), c.page) << c.page;
        EXPECT_EQ(levelNotice(c.device, now, named), c.review) << c.review;
    }
}

} // namespace

namespace {

// Builds an operation whose review JSON is the part under test; id, source and time are the same
// throughout. Without a payload argument it has none.
protocol::CorePendingReviewOp reviewedOp(const char* type, const char* operation,
                                         std::string review,
                                         std::optional<std::string> payload = std::nullopt)
{
    protocol::CorePendingReviewOp op;
    op.id = 7;
    op.entityType = type;
    op.entityId = 3;
    op.operation = operation;
    op.payload = std::move(payload);
    // The conflict buttons and labels show the name after the prefix, "Office PC".
    op.source = "device:Office PC";
    op.createdAt = "2024-03-01T07:04:00";
    op.review = std::move(review);
    return op;
}

// A new PendingOpWords for each card, so nothing carries over from one to the next.
PendingOpCard cardOf(const protocol::CorePendingReviewOp& op)
{
    return PendingOpWords(deviceTestText, {}).card(op);
}

} // namespace

// What each card says of the row it would change, from the core's review of it; texts stay keys.
TEST(PendingOpCards, NameTheRowSayWhyItWaitsAndWhatEachChoiceDoes)
{
    // The row here names the card when there is one, so an edit from Dune to Dune Messiah is
    // headed Dune; otherwise the incoming row does. Title goes before name, and the line below
    // takes the author, borrower or collection. A held operation cannot be approved and states a
    // reason, a general one if the code is unknown or missing. Members of the wrong type are
    // passed over, which leaves the card empty but still open to approval.
    const struct
    {
        const char* what;
        const char* type;
        const char* operation;
        const char* review;
        const char* headline;
        const char* subline;
        const char* reason;
        bool canApprove;
    } cases[] = {
        {"an edit names this device's book", "book", "UPDATE",
         R"({"state":"ready","reason":null,"local":{"entity_type":"book","title":"Dune","author":"Frank Herbert"},
             "incoming":{"entity_type":"book","title":"Dune Messiah","author":"Frank Herbert"}})",
         "Dune", "Frank Herbert", "", true},
        {"a copy that needs a book this device lacks", "copy", "INSERT",
         R"({"state":"held","reason":{"code":"unknown_reference","entity_type":"book","detail":"no book"},
             "local":null,"incoming":{"entity_type":"copy","title":"Kindred","author":"Octavia E. Butler"}})",
         "Kindred", "Octavia E. Butler", "sync_review_reason_unknown_reference sync_entity_book",
         false},
        {"a delete of a row gone from here shows the row it carries", "book", "DELETE",
         R"({"state":"ready","local":null,"incoming":{"entity_type":"book","title":"Beloved"}})",
         "Beloved", "", "sync_review_already_gone", true},
        {"a loan names its book and its borrower", "loan", "UPDATE",
         R"({"state":"ready","local":{"entity_type":"loan","title":"Dune","author":"Frank Herbert","name":"Alice"}})",
         "Dune", "sync_review_loan_to Alice", "", true},
        {"a contact by its name", "contact", "DELETE",
         R"({"state":"ready","local":{"entity_type":"contact","name":"Ada Lovelace"}})",
         "Ada Lovelace", "", "", true},
        {"a delete of a book lent out here", "book", "DELETE",
         R"({"state":"held","reason":{"code":"active_loan","entity_type":"loan"},"local":{"entity_type":"book","title":"Dune"}})",
         "Dune", "", "sync_review_reason_active_loan", false},
        {"a held operation with a reason this build does not know", "tag", "UPDATE",
         R"({"state":"held","reason":{"code":"from_the_future"},"local":{"entity_type":"tag","name":"Poetry"}})",
         "Poetry", "", "sync_review_reason_other", false},
        {"held without a reason still says it waits; the core's English words are not shown", "tag",
         "UPDATE", R"({"state":"held","local":{"entity_type":"tag","display":"a shelf"}})",
         "sync_review_no_name", "", "sync_review_reason_other", false},
        {"a copy of a book the core knows nothing of", "copy", "INSERT",
         R"({"state":"held","reason":{"code":"unknown_reference","entity_type":"book"},
             "incoming":{"entity_type":"copy","display":"a copy of a book"}})",
         "sync_review_book_not_here", "", "sync_review_reason_unknown_reference sync_entity_book",
         false},
        {"a book in a collection names the collection", "collection_book", "DELETE",
         R"({"state":"ready","local":{"entity_type":"collection_book","title":"Emma","collection":"Classics"}})",
         "Emma", "sync_review_in_collection Classics", "", true},
        {"a failed approval keeps the core's detail", "book", "UPDATE",
         R"({"state":"ready","reason":{"code":"apply_failed","detail":"UNIQUE constraint failed"},
             "local":{"entity_type":"book","title":"Emma"}})",
         "Emma", "", "sync_review_reason_apply_failed", true},
        {"members of the wrong types are left out", "book", "UPDATE",
         R"({"state":7,"reason":"x","local":"Dune","changes":"all","goes_with":[1]})", "", "", "",
         true},
    };
    for (const auto& c : cases) {
        const PendingOpCard card = cardOf(reviewedOp(c.type, c.operation, c.review));
        EXPECT_EQ(card.headline, c.headline) << c.what;
        EXPECT_EQ(card.subline, c.subline) << c.what;
        EXPECT_EQ(card.reason, c.reason) << c.what;
        EXPECT_EQ(card.canApprove, c.canApprove) << c.what;
        // No case in this table is a conflict, so the state follows from canApprove. A state that
        // is no text, like the 7 in the last case, counts as ready.
        EXPECT_EQ(card.state, card.canApprove ? "ready" : "held") << c.what;
    }
    // Cases 1 and 10 are picked by position, so a case put in before them shifts both of these
    // checks.
    EXPECT_EQ(cardOf(reviewedOp("copy", "INSERT", cases[1].review)).reasonDetail, "")
        << "only a failed approval shows the core's own words";
    EXPECT_EQ(cardOf(reviewedOp("book", "UPDATE", cases[10].review)).reasonDetail,
              "UNIQUE constraint failed");
}

TEST(PendingOpCards, AnEditShowsOldAndNewAConflictBothVersionsADeleteWhatGoesWithIt)
{
    const PendingOpCard edit =
        cardOf(reviewedOp("book", "UPDATE", R"({"state":"ready",
        "local":{"entity_type":"book","title":"Dune","author":"Frank Herbert"},
        "changes":[{"field":"title","here":"Dune","incoming":"Dune Messiah"},
                   {"field":"page_count","here":412,"incoming":null},
                   {"field":"owned","here":true,"incoming":false},
                   {"field":"shelf_position","here":"  ","incoming":"A3"}]})",
                          std::string(R"({"id":3,"title":"Dune Messiah"})")));
    // value() answers a missing row or key with something empty, so an absent change fails the
    // comparison instead of crashing the test.
    const auto change = [&](int row, const char* key) {
        return edit.changes.value(row).toMap().value(key).toString();
    };
    // One row per change, in the order of the JSON; the checks below go by that position.
    ASSERT_EQ(edit.changes.size(), 4);
    EXPECT_EQ(change(0, "label"), "sync_field_title");
    EXPECT_EQ(change(0, "here"), "Dune");
    EXPECT_EQ(change(0, "incoming"), "Dune Messiah");
    EXPECT_EQ(change(1, "here"), "412");
    // Values are put into words by their kind: the number 412 becomes text, null and a text of
    // blanks both read as empty, and true reads as yes.
    EXPECT_EQ(change(1, "incoming"), "sync_review_value_empty");
    EXPECT_EQ(change(2, "here"), "sync_review_value_yes");
    EXPECT_EQ(change(3, "label"), "shelf position") << "a column without a name of its own";
    EXPECT_EQ(change(3, "here"), "sync_review_value_empty");
    EXPECT_TRUE(edit.payload.isEmpty()) << "the words replace the raw payload";
    EXPECT_EQ(edit.approveLabel, "sync_review_approve");
    // The spoken label joins operation and type, headline, subline and source, in that order, so
    // the card makes sense without being seen.
    EXPECT_EQ(edit.accessibleLabel,
              "sync_op_update sync_entity_book, Dune, Frank Herbert, sync_review_from_device");

    const PendingOpCard conflict = cardOf(reviewedOp("book", "UPDATE", R"({"state":"conflict",
        "reason":{"code":"conflict","entity_type":"book"},
        "local":{"entity_type":"book","title":"Emma"},
        "changes":[{"field":"title","here":"Emma","incoming":"Emma, annotated","base":"Emma."}]})"));
    EXPECT_EQ(conflict.state, "conflict");
    EXPECT_EQ(conflict.reason, "sync_review_reason_conflict");
    // The two versions stand side by side, so each needs a name: this device by a key, the other
    // by its own name.
    EXPECT_EQ(conflict.hereLabel, "sync_review_side_here");
    EXPECT_EQ(conflict.incomingLabel, "Office PC");
    EXPECT_EQ(conflict.changes.value(0).toMap().value("incoming"), "Emma, annotated");
    // The buttons say which version wins, since plain approve and reject would not tell the user
    // whose title is kept.
    EXPECT_EQ(conflict.approveLabel, "sync_review_take_incoming Office PC");
    EXPECT_EQ(conflict.rejectLabel, "sync_review_keep_here");
    // Unlike a held operation, a conflict can be approved: the choice itself settles it.
    EXPECT_TRUE(conflict.canApprove);

    // A delete of a row changed here: the other device's version is the row gone.
    const PendingOpCard contested = cardOf(reviewedOp("book", "DELETE", R"({"state":"conflict",
        "reason":{"code":"changed_here","entity_type":"book"},
        "local":{"entity_type":"book","title":"Beloved, annotated"}})"));
    EXPECT_EQ(contested.headline, "Beloved, annotated");
    EXPECT_EQ(contested.reason, "sync_review_reason_changed_here");
    // A contested delete has labels of its own, because taking the other side removes the row and
    // does not bring in another version.
    EXPECT_EQ(contested.approveLabel, "sync_review_take_delete Office PC");
    EXPECT_EQ(contested.rejectLabel, "sync_review_keep_row");

    const PendingOpCard removal = cardOf(reviewedOp("book", "DELETE", R"({"state":"ready",
        "local":{"entity_type":"book","title":"Middlemarch"},
        "goes_with":{"copy":2,"loan":1,"rating":3,"note":0,"sale":"two"}})"));
    // Copy and loan have words of their own, while the 3 ratings come under "other". The note
    // count of 0 and the sale count, which is a text and not a number, are left out.
    EXPECT_EQ(removal.goesWith, "sync_review_goes_with sync_goes_with_copy 2, "
                                "sync_goes_with_loan 1, sync_goes_with_other 3");
    EXPECT_TRUE(removal.reason.isEmpty());

    // A review that is no JSON (an older core) keeps the payload's glimpse and the plain
    // choices.
    const PendingOpCard unnamed = cardOf(reviewedOp("book", "UPDATE", "", std::string(101, 'a')));
    // An empty review gives no row to name, so the headline stays empty and the payload is shown,
    // its 101 characters cut to 97 and three dots.
    EXPECT_TRUE(unnamed.headline.isEmpty());
    EXPECT_EQ(unnamed.payload, QString(97, 'a') + "...");
    EXPECT_EQ(unnamed.state, "ready");
    EXPECT_TRUE(unnamed.canApprove);
}

// A shelf is named by its name and path, its place by its parent's path or the top level; a
// card whose row was deleted here offers to bring it back or to drop it on both devices.
TEST(PendingOpCards, ShelvesByTheirPathsAndAWayOutForWhatWasDeletedHere)
{
    const PendingOpCard move = cardOf(reviewedOp("tag", "UPDATE", R"({"state":"conflict",
        "reason":{"code":"shelf_cycle","entity_type":"tag"},
        "local":{"entity_type":"tag","name":"Poetry","path":"Drama > Poetry"},
        "changes":[{"field":"parent_id","here":null,"incoming":"Poetry > Drama"}]})"));
    EXPECT_EQ(move.headline, "Poetry");
    // The path goes below the name because it tells more than the name: it holds the parent,
    // Drama.
    EXPECT_EQ(move.subline, "Drama > Poetry");
    EXPECT_EQ(move.reason, "sync_review_reason_shelf_cycle");
    const auto change = move.changes.value(0).toMap();
    EXPECT_EQ(change.value("label"), "sync_field_parent_id");
    // A null parent means the top level, so it has its own wording and not the "empty" that null
    // gives in other fields.
    EXPECT_EQ(change.value("here"), "sync_review_value_top_level");
    EXPECT_EQ(change.value("incoming"), "Poetry > Drama");
    EXPECT_TRUE(move.canApprove);

    // Here the path equals the name, so showing it would only repeat the headline.
    const PendingOpCard atTop = cardOf(reviewedOp("tag", "INSERT", R"({"state":"ready",
        "incoming":{"entity_type":"tag","name":"Poetry","path":"Poetry"}})"));
    EXPECT_TRUE(atTop.subline.isEmpty()) << "a shelf at the top has no path beside its name";

    const PendingOpCard loan = cardOf(reviewedOp("loan", "INSERT", R"({"state":"conflict",
        "reason":{"code":"gone_here","entity_type":"copy"},
        "incoming":{"entity_type":"loan","title":"Kindred","name":"Alice"}})"));
    // There is no row here to name, so the title comes from the incoming loan.
    EXPECT_EQ(loan.headline, "Kindred");
    // The reason concerns the copy the loan refers to, not the loan: that copy was deleted here.
    EXPECT_EQ(loan.reason, "sync_review_reason_gone_here");
    // The reason code picks these labels: the state is a conflict as in the cases above, yet the
    // choices differ from taking or keeping a version.
    EXPECT_EQ(loan.approveLabel, "sync_review_bring_back");
    EXPECT_EQ(loan.rejectLabel, "sync_review_drop_on_both");
    EXPECT_TRUE(loan.canApprove);
}
