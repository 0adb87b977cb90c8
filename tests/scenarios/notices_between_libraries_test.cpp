// What each library's notification centre shows of what the other did: requests, answers, ends
// of loans and offers, each stored with its book and the other library on the side that
// receives it, and worded in the reader's language with the page a tap opens. Follows in the hub
// directory reach the followed library through its relay mailbox the same way.

#include "support/library_network.h"

#include "app/support/await_task.h"
#include "services/translation_service.h"
#include "ui/network/notifications/notification_center_texts.h"

#include <optional>

namespace vellumora::scenarios {
namespace {

struct Notice
{
    std::string eventType;
    std::string category;
    std::string title;
    std::optional<std::string> body;
};

// The notifications `on` holds, newest first, read from its database as its list call does.
std::vector<Notice> noticesOn(const Installation& on)
{
    std::vector<Notice> out;
    for (const auto& row : queryRows(on, "SELECT event_type, category, title, body FROM "
                                         "notifications ORDER BY id DESC"))
        out.push_back({row[0].value_or(""), row[1].value_or(""), row[2].value_or(""), row[3]});
    return out;
}

std::optional<Notice> noticeOf(const Installation& on, const std::string& eventType)
{
    for (const auto& notice : noticesOn(on))
        if (notice.eventType == eventType)
            return notice;
    return std::nullopt;
}

// How the notification centre words a notice in the language `code`.
QString shown(const Notice& notice, const QString& code)
{
    return notification_center::displayTitle(
        QString::fromStdString(notice.eventType), QString::fromStdString(notice.title),
        notice.body ? std::optional(QString::fromStdString(*notice.body)) : std::nullopt,
        [code](const QString& key) { return TranslationService::translateByLocale(code, key); });
}

class NoticesBetweenLibraries : public Scenario
{
protected:
    void SetUp() override
    {
        TranslationService::reset();
        testing::awaitTask(TranslationService::loadTranslations());
    }
    void TearDown() override
    {
        TranslationService::reset();
        Scenario::TearDown();
    }

    Installation& a = add("Library A", {.address = "127.0.0.2"});
    Installation& b = add("Library B", {.address = "127.0.0.3"});

    Reply ask(std::int64_t aOnB, const std::string& title, const std::string& isbn)
    {
        return b.post("/api/peers/request",
                      {{"peer_id", aOnB}, {"book_isbn", isbn}, {"book_title", title}});
    }
    void decide(const std::string& title, const std::string& status)
    {
        const auto received = requestFor(a, "incoming", title);
        ASSERT_TRUE(received.is_object()) << title;
        ASSERT_EQ(a.put("/api/peers/requests/" + std::to_string(received["id"].get<std::int64_t>()),
                        {{"status", status}})
                      .status,
                  200)
            << title << " " << status;
    }
};

TEST_F(NoticesBetweenLibraries, EachNoticeNamesItsBookAndLibraryInTheReadersLanguage)
{
    addBookWithCopy(a, "Dune", "9780441013593");
    addBookWithCopy(a, "Solaris", "9780156027601");
    addBookWithCopy(a, "Emma", "9780141439587");
    a.setModules({"network"});
    const auto aOnB = connectOverNetwork(b, a);
    ASSERT_NE(aOnB, 0);
    const auto bOnA = peerIdOf(a, "Library B");

    // B asks for Dune, A accepts, then takes it back; B asks for Solaris, A declines.
    ASSERT_EQ(ask(aOnB, "Dune", "9780441013593").status, 200);
    decide("Dune", "accepted");
    ASSERT_TRUE(eventually([&] { return noticeOf(b, "borrow_accepted").has_value(); })) << b.log();
    decide("Dune", "returned");
    ASSERT_EQ(ask(aOnB, "Solaris", "9780156027601").status, 200);
    decide("Solaris", "rejected");
    // B borrows Emma and gives it back from its borrowed tab.
    ASSERT_EQ(ask(aOnB, "Emma", "9780141439587").status, 200);
    decide("Emma", "accepted");
    ASSERT_TRUE(eventually([&] { return borrowedOn(b).size() == 1; }));
    ASSERT_EQ(b.post("/api/peers/return_book", {{"copy_id", borrowedOn(b)[0]["id"]}}).status, 200);
    // A offers Solaris to B.
    const auto offered = a.post("/api/peers/" + std::to_string(bOnA) + "/offer-loan",
                                {{"book_isbn", "9780156027601"}});
    ASSERT_EQ(offered.status, 200) << offered.body.dump();
    struct Expected
    {
        const Installation* on;
        std::string eventType;
        std::string title;
        std::optional<std::string> body;
        QString english;
        QString german;
        QString route;
    };
    const std::vector<Expected> table{
        {&a, "borrow_request", "Emma", "Library B", "Library B would like to borrow \"Emma\"",
         "Library B möchte „Emma“ ausleihen", "/requests?tab=requests"},
        {&b, "borrow_accepted", "Emma", "Library A", "Library A accepted your request for \"Emma\"",
         "Library A hat deine Anfrage für „Emma“ angenommen", "/requests?tab=borrowed"},
        {&b, "borrow_rejected", "Solaris", "Library A",
         "Library A declined your request for \"Solaris\"",
         "Library A hat deine Anfrage für „Solaris“ abgelehnt", "/requests?tab=requests"},
        {&b, "book_reclaimed", "Dune", "Library A", "Library A asked for \"Dune\" back",
         "Library A möchte „Dune“ zurückhaben", "/requests?tab=borrowed"},
        {&a, "book_returned", "Emma", "Library B", "Library B returned \"Emma\"",
         "Library B hat „Emma“ zurückgegeben", "/requests?tab=lent&status=returned"},
        {&b, "loan_offer", "Solaris", "Library A", "Library A offers to lend you \"Solaris\"",
         "Library A bietet dir „Solaris“ zum Ausleihen an", ""},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.eventType);
        // The newest of its kind on the side that receives it.
        const auto notice = noticeOf(*row.on, row.eventType);
        ASSERT_TRUE(notice) << (row.on == &a ? "on A" : "on B");
        EXPECT_EQ(notice->title, row.title);
        EXPECT_EQ(notice->body, row.body);
        EXPECT_EQ(notice->category, "loans");
        EXPECT_EQ(shown(*notice, "en"), row.english);
        EXPECT_EQ(shown(*notice, "de"), row.german);
        EXPECT_EQ(notification_center::eventEntry(QString::fromStdString(row.eventType)).route,
                  row.route);
    }
    // Nothing reaches the library that did it, nor is stored in the shapes of before.
    for (const auto& notice : noticesOn(a))
        EXPECT_TRUE(notice.eventType != "borrow_accepted" && notice.eventType != "loan_offer")
            << notice.eventType;
    for (const auto* on : {&a, &b})
        for (const auto& notice : noticesOn(*on))
            EXPECT_TRUE(notice.eventType != "loan_closed" && notice.eventType != "loan_handed_back")
                << notice.eventType;
}

TEST_F(NoticesBetweenLibraries, AFollowInTheDirectoryReachesTheFollowedLibrary)
{
    // A asks to approve its followers; B lets anyone follow.
    for (auto [library, approval] : {std::pair{&a, true}, std::pair{&b, false}}) {
        const auto registered =
            library->post("/api/hub/register", {{"node_id", library->libraryUuid()},
                                                {"display_name", library->name()},
                                                {"requires_approval", approval}});
        ASSERT_EQ(registered.status, 200) << registered.body.dump();
    }
    ASSERT_EQ(b.post("/api/hub/follow", {{"node_id", a.libraryUuid()}}).status, 200);
    ASSERT_EQ(a.post("/api/hub/follow", {{"node_id", b.libraryUuid()}}).status, 200);
    for (auto* library : {&a, &b})
        ASSERT_EQ(library->post("/api/relay/poll_now").status, 200) << library->log();

    struct Expected
    {
        const Installation* on;
        std::string eventType;
        std::string title;
        QString english;
        QString german;
    };
    const std::vector<Expected> table{
        {&a, "follow_request", "Library B", "Library B would like to follow your library",
         "Library B möchte deiner Bibliothek folgen"},
        {&b, "new_follower", "Library A", "Library A now follows your library",
         "Library A folgt jetzt deiner Bibliothek"},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.eventType);
        const auto notices = noticesOn(*row.on);
        // One notice on the followed side, of its own kind only: the other kind is not sent.
        ASSERT_EQ(notices.size(), 1u) << (row.on == &a ? a.log() : b.log());
        const auto& notice = notices[0];
        EXPECT_EQ(notice.eventType, row.eventType);
        EXPECT_EQ(notice.title, row.title);
        EXPECT_FALSE(notice.body);
        EXPECT_EQ(notice.category, "connections");
        EXPECT_EQ(shown(notice, "en"), row.english);
        EXPECT_EQ(shown(notice, "de"), row.german);
        EXPECT_EQ(notification_center::eventEntry(QString::fromStdString(row.eventType)).route,
                  "/network");
    }
    // Read again, the mailbox holds nothing new.
    a.post("/api/relay/poll_now");
    EXPECT_EQ(noticesOn(a).size(), 1u);
}

} // namespace
} // namespace vellumora::scenarios
