// The requests tab for real: a second library (a vellumora-core process) asks this one for a
// book over the peer network, and other libraries of a real hub send borrow requests through the
// directory. Approving without a free copy is refused and the request shows pending again; the
// hub's refusals are said; counts and actions follow what is listed.

#include "app/providers/hub_directory_support.h"
#include "app/services/peers/two_libraries_fixture.h"
#include "app/ui/loans/loans_screen_fixture.h"
#include "support/scoped_connection.h"

#include "data/repositories_impl/loan_repository_impl.h"
#include "services/translation_service.h"

#include <QElapsedTimer>
#include <QUuid>

using namespace vellumora;
using namespace vellumora::testing;
using nlohmann::ordered_json;

namespace {

// The screen over an API client of the test's: settings with lending, borrowing and the network
// on (unless asked otherwise), messages kept, timers the test moves, the questions answered by
// `answer`.
class LoansHarness
{
public:
    // `network`: local discovery and remote reach on (else the library is reached only through
    // the hub).
    LoansHarness(PreferenceStore& prefs, ApiService& api, HubDirectoryProvider* hub = nullptr,
                 bool network = true)
        : settings_(prefs), loans_(api)
    {
        prefs.set(QStringLiteral("networkDiscoveryEnabled"), network);
        prefs.set(QStringLiteral("remoteReachableEnabled"), network);
        prefs.set(QStringLiteral("canLendBooks"), true);
        prefs.set(QStringLiteral("canBorrowBooks"), true);
        awaitTask(settings_.loadSettings());
        QObject::connect(&snackBars_, &SnackBarHost::changed, [this] {
            if (snackBars_.showing() && snackBars_.serial() != serial_) {
                serial_ = snackBars_.serial();
                messages.append(snackBars_.kind() + ": " + snackBars_.message());
            }
        });
        LoansController::Deps deps{settings_,
                                   api,
                                   loans_,
                                   FfiService::instance(),
                                   hub,
                                   snackBars_,
                                   timers_,
                                   loansTestText,
                                   [](QString, QVariant) {},
                                   [this](QString location) { pushed.append(location); },
                                   {},
                                   {},
                                   true};
        screen = std::make_unique<LoansController>(std::move(deps), std::nullopt, std::nullopt);
        answering = answerPromptsOf(screen->prompts(), answer, asked, lastArgs);
        settle();
    }
    ~LoansHarness() { screen.reset(); }

    // Until no fetch runs (at most 10 s).
    void settle()
    {
        QElapsedTimer timer;
        timer.start();
        do
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        while (screen->fetching() && timer.elapsed() < 10000);
    }
    bool waitFor(const std::function<bool()>& done)
    {
        QElapsedTimer timer;
        timer.start();
        while (!done() && timer.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return done();
    }
    // A role of the received list's row `row`.
    QVariant received(int row, const char* role) const
    {
        return roleOf(*screen->received(), row, role);
    }
    QVariant sent(int row, const char* role) const { return roleOf(*screen->sent(), row, role); }

    std::unique_ptr<LoansController> screen;
    QStringList messages, pushed, asked;
    QVariantMap lastArgs;
    PromptAnswer answer;
    ScopedConnection answering;

private:
    ThemeProvider settings_;
    LoanRepositoryImpl loans_;
    SnackBarHost snackBars_;
    FakeTimers timers_;
    int serial_ = 0;
};

// A is this application (its core through the bridge), B a vellumora-core process connected to
// it, both with their peer listeners on loopback.
class LoansPeerRequests : public TwoLibraries
{
};

TEST_P(LoansPeerRequests, ApprovingWithoutAFreeCopyIsRefusedAndThePendingStatusComesBack)
{
    const std::int64_t dune = createBook("Dune", "9780441013593");
    const std::int64_t aOnB = connectBothWays();
    const HttpResponse asked = awaitTask(onB.post(
        "/api/peers/request",
        ordered_json{{"peer_id", aOnB}, {"book_isbn", "9780441013593"}, {"book_title", "Dune"}}));
    ASSERT_EQ(asked.statusCode, 200) << asked.data.dump();

    LoansHarness h(prefs(), *api);
    ASSERT_EQ(h.screen->received()->count(), 1);
    EXPECT_EQ(h.screen->requestTabLabels().first(), "tab_received (1)");
    EXPECT_EQ(h.received(0, "title"), "Dune");
    EXPECT_EQ(h.received(0, "peer"), "Library B");
    EXPECT_EQ(h.received(0, "status"), "pending");
    const QString id = h.received(0, "requestId").toString();

    // The new status shows at once, with the spinner; the refusal then says why and the reload
    // brings the server's status back.
    QCoro::Task<void> approving = h.screen->updateRequestStatus(id, QStringLiteral("accepted"));
    EXPECT_EQ(h.received(0, "status"), "accepted");
    EXPECT_EQ(h.received(0, "statusColor"), "#43A047");
    EXPECT_TRUE(h.received(0, "busy").toBool());
    awaitTask(std::move(approving));
    EXPECT_EQ(h.messages, QStringList({"error: error_no_available_copy"}));
    h.settle();
    EXPECT_EQ(h.received(0, "status"), "pending");
    EXPECT_FALSE(h.received(0, "busy").toBool());

    // With a copy on the shelf the same approval lends it to the other library.
    createCopy(dune);
    h.answer = [](const QString& kind, const QVariantMap& args) {
        QStringList offered;
        for (const QVariant& entry : args.value("entries").toList())
            offered << entry.toMap().value("value").toString();
        EXPECT_EQ(kind, "requestActions");
        // The borrower named no book of ours, so there is none to open.
        EXPECT_EQ(offered, QStringList({"approve", "reject", "delete"}));
        return QVariant(QStringLiteral("approve"));
    };
    awaitTask(h.screen->showRequestActions(QStringLiteral("request_") + id));
    h.settle();
    EXPECT_EQ(h.received(0, "status"), "accepted");
    ASSERT_EQ(h.screen->lent()->count(), 1);
    EXPECT_EQ(roleOf(*h.screen->lent(), 0, "contactLine"), "lent_to: Library B");

    // An accepted request offers only its deletion.
    h.answer = [](const QString&, const QVariantMap& args) {
        EXPECT_EQ(args.value("entries").toList().size(), 1);
        return QVariant();
    };
    awaitTask(h.screen->showRequestActions(QStringLiteral("request_") + id));

    // The borrower learns it on its next look at the lender.
    awaitTask(onB.post("/api/peers/requests/outgoing/sync"));
    const auto outgoing = awaitTask(onB.get("/api/peers/requests/outgoing")).data;
    ASSERT_EQ(outgoing.size(), 1u);
    EXPECT_EQ(outgoing[0]["status"], "accepted");
}

TEST_P(LoansPeerRequests, ASwipedRequestIsDeletedAfterTheQuestionAndCancellingKeepsIt)
{
    const std::int64_t aOnB = connectBothWays();
    for (const char* title : {"Ubik", "Solaris"})
        awaitTask(
            onB.post("/api/peers/request", ordered_json{{"peer_id", aOnB}, {"book_title", title}}));
    LoansHarness h(prefs(), *api);
    ASSERT_EQ(h.screen->received()->count(), 2);
    const QString first = h.received(0, "key").toString();
    h.answer = [](const QString&, const QVariantMap&) { return QVariant(false); };
    awaitTask(h.screen->confirmAndDelete(first));
    EXPECT_EQ(h.lastArgs.value("title"), "delete");
    EXPECT_TRUE(h.lastArgs.value("message").toString().startsWith("request_delete_confirm\n\""));
    EXPECT_EQ(h.screen->received()->count(), 2);
    h.answer = [](const QString&, const QVariantMap&) { return QVariant(true); };
    awaitTask(h.screen->confirmAndDelete(first));
    EXPECT_EQ(h.screen->received()->count(), 1) << "the card leaves at once";
    h.settle();
    ASSERT_EQ(h.screen->received()->count(), 1);
    EXPECT_NE(h.received(0, "key"), first);
    EXPECT_TRUE(h.messages.isEmpty()) << h.messages.join(", ").toStdString();
}

// Where each loan may have its own duration, approving asks it: the loan lasts what was chosen,
// and closing the question approves nothing. Without that switch nothing is asked.
TEST_P(LoansPeerRequests, ApprovingAsksTheLoansDurationWhereEachLoanHasItsOwn)
{
    for (const auto& [title, isbn] :
         {std::pair{"Dune", "9780441013593"}, std::pair{"Emma", "9780141439587"}})
        createCopy(createBook(title, isbn));
    const std::int64_t aOnB = connectBothWays();
    for (const auto& [title, isbn] :
         {std::pair{"Dune", "9780441013593"}, std::pair{"Emma", "9780141439587"}})
        ASSERT_EQ(awaitTask(onB.post("/api/peers/request", ordered_json{{"peer_id", aOnB},
                                                                        {"book_isbn", isbn},
                                                                        {"book_title", title}}))
                      .statusCode,
                  200);
    const auto durations = [this](int days, bool perLoan) {
        ASSERT_EQ(awaitTask(server.put("/api/loans/settings",
                                       ordered_json{{"default_loan_duration_days", days},
                                                    {"per_book_duration_enabled", perLoan}}))
                      .statusCode,
                  200);
    };
    durations(21, true);
    LoansHarness h(prefs(), *api);
    ASSERT_EQ(h.screen->received()->count(), 2);
    const auto row = [&](const char* title) {
        for (int r = 0; r < h.screen->received()->count(); ++r)
            if (h.received(r, "title") == title)
                return r;
        return -1;
    };
    const QString emma = h.received(row("Emma"), "key").toString();
    const QString dune = h.received(row("Dune"), "key").toString();

    std::optional<int> days; // the duration's answer; none closes the question
    h.answer = [&](const QString& kind, const QVariantMap& args) {
        if (kind == "requestActions")
            return QVariant(QStringLiteral("approve"));
        EXPECT_EQ(kind, "loanDuration");
        EXPECT_EQ(args.value("days"), 21) << "the default duration is offered";
        return days ? QVariant(*days) : QVariant();
    };
    awaitTask(h.screen->showRequestActions(dune));
    h.settle();
    EXPECT_EQ(h.asked.last(), "loanDuration");
    EXPECT_EQ(h.received(row("Dune"), "status"), "pending")
        << "closing the question approves nothing";
    EXPECT_EQ(h.screen->lent()->count(), 0);

    days = 9;
    awaitTask(h.screen->showRequestActions(dune));
    h.settle();
    EXPECT_EQ(h.received(row("Dune"), "status"), "accepted");

    // Without durations per loan, approving asks nothing and lends for the default.
    durations(14, false);
    h.asked.clear();
    awaitTask(h.screen->showRequestActions(emma));
    h.settle();
    EXPECT_EQ(h.asked, QStringList({"requestActions"}));
    EXPECT_EQ(h.received(row("Emma"), "status"), "accepted");

    QMap<QString, qint64> lasting;
    for (const Loan& loan : awaitTask(LoanRepositoryImpl(*api).getLoans()))
        lasting.insert(loan.bookTitle(),
                       QDate::fromString(loan.loanDate().left(10), Qt::ISODate)
                           .daysTo(QDate::fromString(loan.dueDate().left(10), Qt::ISODate)));
    EXPECT_EQ(lasting, (QMap<QString, qint64>{{"Dune", 9}, {"Emma", 14}}));
}

INSTANTIATE_TEST_SUITE_P(Modes, LoansPeerRequests, kBothModes, modeName);

// This library registered on a real hub, with another library there that borrows from it and
// lends to it.
class LoansHubRequests : public HubProviderTest
{
protected:
    void SetUp() override
    {
        HubProviderTest::SetUp();
        awaitTask(native::initIdentityFfi(
            QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString()));
        atelier_ = std::make_unique<OtherLibrary>(
            hubUrl(), "atelier", "127.0.0.21",
            nlohmann::json{{"display_name", "Atelier du Livre"}, {"requires_approval", false}});
        awaitTask(provider().enableAndPublish("Moulin des Livres"));
        ASSERT_TRUE(provider().isRegistered());
        own_ = provider().config()->nodeId().toStdString();
        ASSERT_TRUE(awaitTask(provider().registerLibrary(lendingRegistration(own_))));
        // The local API holds this library's books for the ISBN look-ups of the hub requests.
        ASSERT_TRUE(awaitTask(api_->setup(QStringLiteral("Moulin des Livres"))).isSuccess());
    }
    void TearDown() override
    {
        atelier_.reset();
        HubProviderTest::TearDown();
    }

    OtherLibrary& atelier() { return *atelier_; }
    std::string own_;
    std::unique_ptr<OtherLibrary> atelier_;
};

TEST_F(LoansHubRequests, HubAndPeerRequestsShareTheTabAndTheHubsRefusalsAreSaid)
{
    const ApiResponse book = awaitTask(api_->createBook(
        ordered_json{{"title", "La Peste"}, {"isbn", "9782070413119"}, {"owned", true}}));
    ASSERT_TRUE(book.isSuccess()) << book.data.dump();
    const std::int64_t bookId = book.data["id"].get<std::int64_t>();
    atelier().post(
        atelier().nodePath() + "/borrow-requests",
        {{"lender_node_id", own_}, {"isbn", "9782070413119"}, {"book_title", "La Peste"}}, 201);
    insertPeerRequests(
        databasePath(), "Maison du Livre",
        {{"Beloved", "pending", 400}, {"Kindred", "accepted", 3}, {"Orlando", "rejected", 31}});

    LoansHarness h(*prefs_, *api_, &provider());
    EXPECT_EQ(h.screen->requestTabLabels().first(), "tab_received (3)");
    ASSERT_EQ(titlesOf(*h.screen->received()), QStringList({"Kindred", "Beloved", "La Peste"}));
    EXPECT_TRUE(h.received(2, "hub").toBool());
    EXPECT_EQ(h.received(2, "peer"), "Atelier du Livre");
    EXPECT_EQ(h.screen->hubBookIds().value("9782070413119"), bookId);
    EXPECT_TRUE(h.screen->canCleanReceived());

    // Approving goes through the hub; the spinner follows its busy key.
    const QString key = h.received(2, "key").toString();
    const std::int64_t hubId = h.received(2, "requestId").toLongLong();
    int busyRows = 0;
    const ScopedConnection noting =
        connectInScope(h.screen->received(), &QAbstractItemModel::dataChanged, [&] {
            if (h.screen->received()->count() > 2 && h.received(2, "busy").toBool())
                ++busyRows;
        });
    h.answer = [](const QString&, const QVariantMap& args) {
        QStringList offered;
        for (const QVariant& entry : args.value("entries").toList())
            offered << entry.toMap().value("value").toString();
        EXPECT_EQ(offered, QStringList({"view", "approve", "reject", "delete"}));
        return QVariant(QStringLiteral("approve"));
    };
    awaitTask(h.screen->showRequestActions(key));
    EXPECT_GT(busyRows, 0);
    EXPECT_EQ(h.received(2, "status"), "accepted");
    EXPECT_FALSE(h.received(2, "busy").toBool());
    EXPECT_TRUE(h.messages.isEmpty()) << h.messages.join(", ").toStdString();

    // The hub refuses a second answer: the screen says so.
    awaitTask(h.screen->resolveHubRequest(hubId, QStringLiteral("reject")));
    ASSERT_EQ(h.messages.size(), 1);
    EXPECT_TRUE(h.messages[0].startsWith("error: ")) << h.messages[0].toStdString();
    EXPECT_NE(h.messages[0], "error: Error");

    // Deleting an answered hub request hides it here only.
    h.answer = [](const QString&, const QVariantMap&) { return QVariant(true); };
    awaitTask(h.screen->confirmAndDelete(key));
    EXPECT_EQ(h.screen->received()->count(), 2);
    awaitTask(provider().loadIncomingHubRequests());
    EXPECT_EQ(h.screen->received()->count(), 2);

    // A sent request the lender already answered cannot be cancelled: said in red, and kept.
    ASSERT_TRUE(awaitTask(provider().createBorrowRequest("atelier", "9780143039433", "Beloved")));
    awaitTask(provider().loadOutgoingHubRequests());
    const auto sentRequest = provider().outgoingHubRequests().front();
    atelier().post(atelier().nodePath() + "/borrow-requests/" + std::to_string(sentRequest.id) +
                       "/resolve",
                   {{"decision", "reject"}});
    ASSERT_EQ(h.screen->sent()->count(), 1);
    awaitTask(h.screen->deleteHubRequest(sentRequest, false));
    EXPECT_EQ(h.messages.size(), 2);
    EXPECT_TRUE(h.messages.last().startsWith("error: "));
    EXPECT_EQ(h.screen->sent()->count(), 1);
}

TEST_F(LoansHubRequests, CleaningClosedRequestsCoversThePeerAndTheHubOnesItShows)
{
    // Only a hub request, closed: the cleaning is offered where it shows, and cleans it.
    const auto asked = atelier().post(
        atelier().nodePath() + "/borrow-requests",
        {{"lender_node_id", own_}, {"isbn", "9782070413119"}, {"book_title", "La Peste"}}, 201);
    LoansHarness h(*prefs_, *api_, &provider());
    awaitTask(provider().resolveHubBorrowRequest(asked["id"].get<std::int64_t>(), "reject"));
    h.settle();
    ASSERT_EQ(h.screen->received()->count(), 1);
    EXPECT_TRUE(h.screen->canCleanReceived()) << "a hub request is shown, closed";

    // With closed peer requests beside it, one cleaning counts and removes both kinds.
    insertPeerRequests(databasePath(), "Maison du Livre",
                       {{"Kindred", "rejected", 3}, {"Beloved", "pending", 2}});
    h.settle();
    awaitTask(TranslationService::loadTranslations());
    h.answer = [](const QString&, const QVariantMap& args) {
        EXPECT_EQ(args.value("message"),
                  "Delete the 2 answered or cancelled requests? This cannot be undone.");
        return QVariant(true);
    };
    awaitTask(h.screen->cleanClosedRequestsNow(true));
    h.settle();
    EXPECT_EQ(titlesOf(*h.screen->received()), QStringList({"Beloved"}));
    EXPECT_TRUE(provider().incomingHubRequests().empty());
    EXPECT_EQ(h.messages.last(), "success: 2 closed requests cleared");
}

TEST_F(LoansHubRequests, ApprovingAsksTheLoansDurationWhereEachLoanHasItsOwn)
{
    const ApiResponse book = awaitTask(api_->createBook(
        ordered_json{{"title", "La Peste"}, {"isbn", "9782070413119"}, {"owned", true}}));
    ASSERT_TRUE(book.isSuccess()) << book.data.dump();
    ASSERT_TRUE(awaitTask(api_->createCopy(
                              ordered_json{{"book_id", book.data["id"]}, {"status", "available"}}))
                    .isSuccess());
    atelier().post(
        atelier().nodePath() + "/borrow-requests",
        {{"lender_node_id", own_}, {"isbn", "9782070413119"}, {"book_title", "La Peste"}}, 201);
    awaitTask(FfiService::instance().updateLoanSettings(21, true, 3));
    LoansHarness h(*prefs_, *api_, &provider());
    ASSERT_EQ(h.screen->received()->count(), 1);
    h.answer = [](const QString& kind, const QVariantMap&) {
        return kind == "requestActions" ? QVariant(QStringLiteral("approve")) : QVariant(40);
    };
    awaitTask(h.screen->showRequestActions(h.received(0, "key").toString()));
    EXPECT_EQ(h.asked, QStringList({"requestActions", "loanDuration"}));
    EXPECT_EQ(h.received(0, "status"), "accepted");
    const QList<Loan> loans = awaitTask(LoanRepositoryImpl(*api_).getLoans());
    ASSERT_EQ(loans.size(), 1);
    EXPECT_EQ(QDate::fromString(loans[0].loanDate().left(10), Qt::ISODate)
                  .daysTo(QDate::fromString(loans[0].dueDate().left(10), Qt::ISODate)),
              40);
}

TEST_F(LoansHubRequests, TheRequestsTabComesWhenTheRegistrationIsReadAfterTheScreenOpened)
{
    atelier().post(
        atelier().nodePath() + "/borrow-requests",
        {{"lender_node_id", own_}, {"isbn", "9782070413119"}, {"book_title", "La Peste"}}, 201);
    // The start reads the registration silently: here it has not been read when the screen opens.
    const auto starting = makeProvider();
    LoansHarness h(*prefs_, *api_, starting.get(), false);
    EXPECT_EQ(h.screen->tabKeys(), QStringList({"lent", "borrowed"}));

    awaitTask(starting->loadConfig());
    ASSERT_TRUE(starting->config().has_value());
    EXPECT_EQ(h.screen->tabKeys(), QStringList({"requests", "lent", "borrowed"}));
    ASSERT_TRUE(h.waitFor([&] { return h.screen->received()->count() == 1; }))
        << "the hub's requests are read at once";
    EXPECT_EQ(h.received(0, "peer"), "Atelier du Livre");
}

} // namespace
