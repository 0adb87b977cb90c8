// The rules of the loans screen without a core: which tabs exist and which opens, what each
// filter keeps, which requests are recent enough to list, and what a failed action says.

#include "services/api/api_request_error.h"
#include "services/app_exception.h"
#include "ui/loans/lists/borrowed_copy_model.h"
#include "ui/loans/lists/lent_loan_model.h"
#include "ui/loans/lists/loan_requests.h"
#include "ui/loans/lists/loans_tabs.h"
#include "ui/loans/loans_errors.h"

#include <gtest/gtest.h>

using namespace vellumora;
using Json = nlohmann::ordered_json;

namespace {

struct TabCase
{
    const char* name;
    // The six switches are given by position. Any of the first three, together with any of the
    // last three, brings the requests tab. The fourth brings "lent" and the request tab
    // "received", the fifth "borrowed" and "sent", the sixth only "connections". With the first
    // three on and the last three off, no tab exists at all.
    LoansTabs::Switches switches;
    std::optional<QString> tab;
    QStringList tabs;
    // Position in `tabs` of the tab the route asks for. It is 0 when nothing is asked, when the
    // asked tab does not exist and when there are no tabs, so 0 alone does not prove that a tab
    // exists.
    int index;
    QStringList requestTabs;
};

TEST(LoansTabs, TabsFollowTheSwitchesAndTheRouteChoosesTheFirst)
{
    using S = LoansTabs::Switches;
    const QString lent = QStringLiteral("lent");
    const QString borrowed = QStringLiteral("borrowed");
    // The expected lists also fix the order: requests, lent, borrowed. An index therefore moves
    // with the tabs before it: "borrowed" is 2 when all three exist, but 1 when lending is off or
    // when there is no requests tab.
    const TabCase cases[] = {
        {"all off", S{}, std::nullopt, {}, 0, {}},
        {"network alone lends nothing",
         S{true, true, true, false, false, false},
         borrowed,
         {},
         0,
         {}},
        {"validation with discovery",
         S{true, false, false, false, false, true},
         std::nullopt,
         {"requests"},
         0,
         {"connections"}},
        {"borrowed is the third",
         S{true, false, false, true, true, true},
         borrowed,
         {"requests", "lent", "borrowed"},
         2,
         {"received", "sent", "connections"}},
        {"without lending the second",
         S{true, false, false, false, true, false},
         borrowed,
         {"requests", "borrowed"},
         1,
         {"sent"}},
        {"lent asked, lending off",
         S{true, false, false, false, true, false},
         lent,
         {"requests", "borrowed"},
         0,
         {"sent"}},
        {"the hub alone brings requests",
         S{false, false, true, true, false, false},
         lent,
         {"requests", "lent"},
         1,
         {"received"}},
        {"no network",
         S{false, false, false, true, true, true},
         borrowed,
         {"lent", "borrowed"},
         1,
         {"received", "sent", "connections"}},
        {"requests asked",
         S{false, true, false, true, true, false},
         QString("requests"),
         {"requests", "lent", "borrowed"},
         0,
         {"received", "sent"}},
    };
    for (const TabCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList tabs = LoansTabs::mainTabs(c.switches);
        EXPECT_EQ(tabs, c.tabs);
        EXPECT_EQ(LoansTabs::initialIndex(tabs, c.tab), c.index);
        // The tabs inside the requests page are compared only when the page itself exists. In "no
        // network" the list is filled in but not compared, because "lent" comes first there.
        if (!tabs.isEmpty() && tabs.first() == QLatin1String("requests"))
            EXPECT_EQ(LoansTabs::requestTabs(c.switches), c.requestTabs);
    }
    // The route's text is kept only when the tab knows it as a filter; an unknown word such as
    // "late", or no word, becomes "all".
    EXPECT_EQ(LoansTabs::lentFilter(QString("active")), "active");
    EXPECT_EQ(LoansTabs::lentFilter(QString("returned")), "returned");
    EXPECT_EQ(LoansTabs::lentFilter(QString("late")), "all");
    EXPECT_EQ(LoansTabs::lentFilter(std::nullopt), "all");
    // "active" is kept for the borrowed tab although it filters nothing there.
    EXPECT_EQ(LoansTabs::borrowedFilter(QString("active")), "active");
    EXPECT_EQ(LoansTabs::borrowedFilter(QString("returned")), "all");
}

// The copy takes the id of the loan, so ids must differ within one list. `returned` sets the
// return date and the status together, which keeps the two from contradicting each other; a loan
// that is past due still has the stored status "active".
Loan lentLoan(qint64 id, const char* title, const char* contact, const char* loanDate,
              const char* dueDate, bool returned = false)
{
    return Loan(
        Loan::Fields{.id = id,
                     .copyId = id,
                     .contactId = 1,
                     .libraryId = 1,
                     .loanDate = loanDate,
                     .dueDate = dueDate,
                     .returnDate = returned ? std::optional<QString>("2025-06-02") : std::nullopt,
                     .status = returned ? "returned" : "active",
                     .contactName = contact,
                     .bookTitle = title});
}

QStringList titlesShown(const LoanTabModel& model)
{
    // Looking the role up by its name lets the helper serve the lent and the borrowed model alike.
    // Titles come in row order, so a comparison checks the sorting as well as the filter.
    const int role = model.roleNames().key("title");
    QStringList titles;
    for (int row = 0; row < model.rowCount(); ++row)
        titles << model.data(model.index(row), role).toString();
    return titles;
}

// One combination of the three filters; an empty month or search sets no limit.
struct FilterCase
{
    const char* status;
    const char* month;
    const char* search;
    QStringList titles;
};

// Today is 15 June 2025. A loan due today is not late yet: the one overdue rule of the
// application (the book's page says the same).
TEST(LentLoanModel, StatusMonthAndSearchFilters)
{
    // The day is handed to the model instead of read from the clock, so what counts as late stays
    // the same whenever the test runs.
    const QDate today(2025, 6, 15);
    LentLoanModel model(QStringLiteral("all"));
    // The returned loan is given first but expected last, although its due date, 1 June, is the
    // earliest of all.
    model.setLoans({lentLoan(1, "Returned", "Paul", "2025-04-02", "2025-06-01", true),
                    lentLoan(2, "Yesterday", "Jeanne", "2025-05-20", "2025-06-14"),
                    lentLoan(3, "Today", "Louis", "2025-06-01", "2025-06-15"),
                    lentLoan(4, "Tomorrow", "marie", "2025-06-10", "2025-06-16"),
                    lentLoan(5, "Unparseable", "Ana", "2025-06-12", "bientôt")},
                   today);
    // "active" leaves out late loans, so "Yesterday" shows only under "overdue" and "all". The
    // month is that of the loan date: "Yesterday" was lent on 20 May and due on 14 June, so
    // "overdue" with "2025-06" keeps nothing. The search ignores case and reads both the contact
    // ("MARIE" finds marie's loan) and the title ("day" finds two). A due date that cannot be read
    // never makes a loan late.
    const FilterCase cases[] = {
        {"all", "", "", {"Yesterday", "Today", "Tomorrow", "Unparseable", "Returned"}},
        {"active", "", "", {"Today", "Tomorrow", "Unparseable"}},
        {"overdue", "", "", {"Yesterday"}},
        {"returned", "", "", {"Returned"}},
        {"all", "2025-06", "", {"Today", "Tomorrow", "Unparseable"}},
        {"overdue", "2025-06", "", {}},
        {"all", "", "MARIE", {"Tomorrow"}},
        {"all", "", "day", {"Yesterday", "Today"}},
        {"active", "2025-06", "un", {"Unparseable"}},
    };
    for (const FilterCase& c : cases) {
        SCOPED_TRACE(std::string(c.status) + " " + c.month + " " + c.search);
        // One model serves all the cases, so each pass sets all three filters; one left unset
        // would carry over from the case before.
        model.setStatusFilter(QString::fromLatin1(c.status));
        model.setMonthFilter(QString::fromLatin1(c.month));
        model.setSearchText(QString::fromLatin1(c.search));
        EXPECT_EQ(titlesShown(model), c.titles);
    }
    // The row numbers used below count in the unfiltered list: 0 is "Yesterday", 1 "Today", 3
    // "Unparseable" and 4 "Returned".
    model.setSearchText({});
    model.setMonthFilter({});
    model.setStatusFilter(QStringLiteral("all"));
    // Months come from the loan dates, newest first and each once, although three of the loans
    // were made in June.
    EXPECT_EQ(model.months(), QStringList({"2025-06", "2025-05", "2025-04"}));
    EXPECT_TRUE(model.showMonthFilter());
    EXPECT_EQ(model.data(model.index(0), LentLoanModel::BadgeRole), "overdue");
    EXPECT_TRUE(model.data(model.index(0), LentLoanModel::OverdueRole).toBool());
    EXPECT_EQ(model.data(model.index(1), LentLoanModel::BadgeRole), "active");
    // This loan was due on 1 June, before today, yet being returned wins over being late.
    EXPECT_EQ(model.data(model.index(4), LentLoanModel::BadgeRole), "returned");
    // A date that does not read is shown as written.
    EXPECT_EQ(model.data(model.index(3), LentLoanModel::DueDateRole), QString("bientôt"));
}

TEST(LentLoanModel, MonthsOfOneMonthOrShortDatesOfferNoFilter)
{
    // Two days of one month give a single entry, and texts too short to hold a year and month,
    // "202506" and the empty one, give none.
    EXPECT_EQ(LoanTabModel::monthsOf({"2025-06-01", "2025-06-30", "202506", ""}),
              QStringList({"2025-06"}));
    LentLoanModel model(QStringLiteral("all"));
    model.setLoans({lentLoan(1, "A", "x", "2025-06-01", ""), lentLoan(2, "B", "y", "2025-06", "")},
                   QDate(2025, 6, 15));
    // With no second month to choose from, a month filter would change nothing, so it is not
    // offered.
    EXPECT_FALSE(model.showMonthFilter());
}

TEST(LentLoanModel, AFetchThatChangesNothingLeavesTheViewAlone)
{
    LentLoanModel model(QStringLiteral("all"));
    const QList<Loan> loans = {lentLoan(1, "A", "x", "2025-06-01", "2025-06-20"),
                               lentLoan(2, "B", "y", "2025-05-01", "2025-06-01")};
    model.setLoans(loans, QDate(2025, 6, 15));
    int resets = 0;
    int changes = 0;
    // Connected after the first fill, so the counters see only what later calls to setLoans emit.
    QObject::connect(&model, &QAbstractItemModel::modelReset, [&] { ++resets; });
    QObject::connect(&model, &QAbstractItemModel::dataChanged, [&] { ++changes; });
    model.setLoans(loans, QDate(2025, 6, 15));
    EXPECT_EQ(resets + changes, 0);
    // A new due date changes the rows in place.
    model.setLoans({lentLoan(1, "A", "x", "2025-06-01", "2025-06-10"), loans[1]},
                   QDate(2025, 6, 15));
    EXPECT_EQ(resets, 0);
    // Only the first loan differs from the last fetch, and the view hears of it through one
    // dataChanged. A reset would make a view rebuild its rows and lose its place.
    EXPECT_EQ(changes, 1);
    // Both loans are late by now, due on 10 and 1 June against 15 June, so row 0 reads late
    // whichever of them it holds.
    EXPECT_TRUE(model.data(model.index(0), LentLoanModel::OverdueRole).toBool());
}

Json borrowedRecord(qint64 id, const char* title, Json extra)
{
    Json record = {{"id", id}, {"book_id", 100 + id}, {"title", title}};
    // `extra` goes in last, so a key it shares with the base record replaces the one set above.
    record.update(extra);
    return record;
}

TEST(BorrowedCopyModel, TheOverdueChipAndTheBadgeReadTheSameDueDate)
{
    BorrowedCopyModel model(QStringLiteral("all"));
    // The due date comes from its own field, or else from the date written in the notes: record 2
    // has only "jusqu'au 2025-06-10" and still counts as late on 15 June. Record 3 has neither and
    // is never late. Record 5 has no title or book and a number where notes should be text; it
    // must still become a row.
    model.setCopies(
        Json::array({borrowedRecord(
                         1, "Due date only",
                         {{"borrow_due_date", "2025-06-14"}, {"acquisition_date", "2025-05-02"}}),
                     borrowedRecord(2, "Notes only",
                                    {{"notes", "Emprunté de Paul jusqu'au 2025-06-10"},
                                     {"acquisition_date", "2025-06-01"}}),
                     borrowedRecord(3, "Neither", {{"acquisition_date", "2025-06-03"}}),
                     borrowedRecord(4, "Due tomorrow", {{"borrow_due_date", "2025-06-16"}}),
                     Json{{"id", 5}, {"notes", 12}}}),
        QDate(2025, 6, 15));
    model.setStatusFilter(QStringLiteral("overdue"));
    EXPECT_EQ(titlesShown(model), QStringList({"Due date only", "Notes only"}));
    for (int row = 0; row < model.rowCount(); ++row)
        EXPECT_EQ(model.data(model.index(row), BorrowedCopyModel::BadgeRole), "overdue");
    model.setStatusFilter(QStringLiteral("active")); // from the route: filters nothing
    EXPECT_EQ(model.rowCount(), 5);
    model.setSearchText(QStringLiteral("PAUL")); // found in the notes
    EXPECT_EQ(titlesShown(model), QStringList({"Notes only"}));
    // The lender's name is taken out of the notes, from between "Emprunté de" and "jusqu'au". No
    // language is set yet, so the label in front of it is the bare key.
    EXPECT_EQ(model.data(model.index(0), BorrowedCopyModel::LenderLineRole), "borrowed_from: Paul");
    model.setSearchText({});
    model.setMonthFilter(QStringLiteral("2025-06"));
    // The month is that of the acquisition, not of the due date. "Due date only" is due in June
    // but was acquired in May, so it is left out, as are the two records without an acquisition
    // date.
    EXPECT_EQ(titlesShown(model), QStringList({"Notes only", "Neither"}));
    model.setMonthFilter({});
    // A record without a title or book reads "unknown" in the interface language, is found by
    // what it reads, and opens nothing.
    EXPECT_EQ(model.data(model.index(4), BorrowedCopyModel::TitleRole), "unknown");
    EXPECT_EQ(model.rowAt(4)->bookId, std::nullopt);
    EXPECT_EQ(model.rowAt(4)->copyId, 5);
    model.setSearchText(QStringLiteral("unbek"));
    // No language is set yet, so the row reads "unknown", which does not contain "unbek".
    EXPECT_EQ(model.rowCount(), 0);
    // The search text stays in place while the language changes. The row now reads "Unbekannt" and
    // must appear without another call to setSearchText, so the filter has to run again on the new
    // texts.
    model.setLanguage(
        [](const QString& key) {
            return key == QLatin1String("unknown") ? QStringLiteral("Unbekannt") : key;
        },
        QLocale(QStringLiteral("de")));
    EXPECT_EQ(titlesShown(model), QStringList({"Unbekannt"}));
}

TEST(LoanRequests, RecentRequestsAreThePendingAndThoseClosedWithinThirtyDays)
{
    // A fixed moment in UTC: 31 days before it is 15 May and 29 days before it is 17 May, one on
    // each side of the limit.
    const QDateTime now(QDate(2025, 6, 15), QTime(12, 0), Qt::UTC);
    const auto daysAgo = [&](int days) {
        return now.addDays(-days).toString(Qt::ISODate).toStdString();
    };
    // A pending request stays whatever its age, and a missing status counts as pending. For a
    // closed one `updated_at` decides, or `created_at` when that is absent. A date that cannot be
    // read keeps the request listed rather than hiding it.
    const struct
    {
        const char* name;
        Json record;
        bool recent;
    } peers[] = {
        {"closed 31 days ago", {{"status", "accepted"}, {"updated_at", daysAgo(31)}}, false},
        {"closed 29 days ago", {{"status", "rejected"}, {"updated_at", daysAgo(29)}}, true},
        {"pending from last year", {{"status", "pending"}, {"created_at", daysAgo(365)}}, true},
        {"no status is pending", {{"created_at", daysAgo(365)}}, true},
        {"unparseable date", {{"status", "accepted"}, {"updated_at", "hier"}}, true},
        {"created long ago", {{"status", "accepted"}, {"created_at", daysAgo(40)}}, false},
    };
    for (const auto& c : peers) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LoanRequests::isRecent(c.record, now), c.recent);
    }
    protocol::CoreHubBorrowRequest hub{};
    hub.status = "accepted";
    hub.createdAt = daysAgo(5);
    // The date of closing outranks the date of creation: the request is 5 days old by `createdAt`,
    // yet the 31 days of `resolvedAt` drop it. Once that is reset, `createdAt` decides and the
    // request is recent again.
    hub.resolvedAt = daysAgo(31);
    EXPECT_FALSE(LoanRequests::isRecent(hub, now));
    hub.resolvedAt.reset();
    EXPECT_TRUE(LoanRequests::isRecent(hub, now));
    hub.status = "pending";
    hub.createdAt = daysAgo(400);
    EXPECT_TRUE(LoanRequests::isRecent(hub, now));

    // Ids arrive as numbers or as strings, and both forms must give the same text to be
    // comparable.
    EXPECT_EQ(LoanRequests::idText(Json{{"id", 42}}), "42");
    EXPECT_EQ(LoanRequests::idText(Json{{"id", "42"}}), "42");
    EXPECT_EQ(LoanRequests::statusOf(Json::object()), "pending");
}

// Builds the error without throwing it. Without a `status` it carries no response at all, as when
// the peer never answered; with one, the body is null unless given.
std::exception_ptr requestError(ApiRequestError::Kind kind, std::optional<int> status = {},
                                Json body = nullptr)
{
    std::optional<HttpResponse> response;
    if (status) {
        response = HttpResponse{};
        response->statusCode = *status;
        response->data = std::move(body);
    }
    return std::make_exception_ptr(ApiRequestError(kind, HttpRequest::make("PUT", "/x"),
                                                   QUrl("http://127.0.0.1:1/x"),
                                                   QStringLiteral("detail"), response));
}

TEST(LoansErrors, FriendlyMessagesOfFailedActions)
{
    using K = ApiRequestError::Kind;
    // Hands each key back unchanged, so the expected texts are keys wherever the message is a
    // translated one.
    const auto key = [](const QString& k) { return k; };
    // A 409 is told apart by its text: either wording about copies, even inside a longer sentence,
    // means none is left, while any other text or no body is a plain conflict. Connect and receive
    // time-outs share one message. Other answers show the body's own text, and errors that are no
    // request show what they say themselves.
    const struct
    {
        const char* name;
        std::exception_ptr error;
        QString shown;
    } cases[] = {
        {"409 no copy left", requestError(K::BadResponse, 409, {{"error", "No available copies"}}),
         "error_no_available_copy"},
        {"409 naming no copy found",
         requestError(K::BadResponse, 409, {{"error", "Loan refused: No copy found (book 3)"}}),
         "error_no_available_copy"},
        {"409 other", requestError(K::BadResponse, 409, {{"error", "already_requested"}}),
         "error_409_conflict"},
        {"409 without body", requestError(K::BadResponse, 409), "error_409_conflict"},
        {"connect time-out", requestError(K::ConnectionTimeout), "error_peer_timeout"},
        {"receive time-out", requestError(K::ReceiveTimeout), "error_peer_timeout"},
        {"refused", requestError(K::ConnectionError), "error_peer_offline"},
        {"500 with a text", requestError(K::BadResponse, 500, {{"error", "disk full"}}),
         "disk full"},
        {"plain error", std::make_exception_ptr(std::runtime_error("core said no")),
         "core said no"},
        {"own error", std::make_exception_ptr(AppException("Gone")), "Exception: Gone"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LoansErrors::friendly(c.error, key), c.shown);
    }
    // A send time-out falls through to the error's own message.
    const QString sendTimeout = LoansErrors::friendly(requestError(K::SendTimeout), key);
    // Only a part of the message is compared, since the rest is the error's own wording.
    EXPECT_TRUE(sendTimeout.contains("send timeout")) << sendTimeout.toStdString();
}

} // namespace
