// The feedback form: its checks, the report's JSON and Markdown, sending to the real hub and to
// loopback servers that answer otherwise, copying and sharing.

#include "app/services/closed_port.h"
#include "app/support/hub_program.h"
#include "app/ui/frame/frame_fixture.h"

#include "platform/share_sheet.h"
#include "services/wizard_service.h"
#include "ui/elements/sheets/snack_bar_host.h"
#include "ui/shell/feedback/feedback_controller.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTest>

#include <httplib.h>

#include <atomic>
#include <thread>

using namespace vellumora;
using namespace vellumora::testing;

namespace {

// A loopback server that answers every report with one fixed reply, after an optional pause.
class ScriptedHub
{
public:
    // Starts the server on its own thread and returns only once it runs, so a test can post to
    // url() straight away. A pauseMs above zero holds the reply back and leaves the test time to
    // act while a send is under way.
    ScriptedHub(int status, std::string body, int pauseMs = 0)
    {
        // The handler runs long after the constructor has returned, so status, body and pauseMs
        // are captured by copy.
        server_.Post("/api/feedback",
                     [=, this](const httplib::Request& req, httplib::Response& res) {
                         ++requests;
                         // Stored before the reply goes out, so a test that has waited for its
                         // send to end reads the whole body.
                         lastBody = req.body;
                         std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
                         res.status = status;
                         res.set_content(body, "application/json");
                     });
        // One request per connection: a kept-alive client connection would hold stop() back.
        server_.set_keep_alive_max_count(1);
        // The system picks a free port. Binding is separate from listening, so the port is known
        // here before the thread starts.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // Without this wait a very short test could reach stop() before the server loop has begun,
        // and join() might then wait for a loop that nobody ends.
        while (!server_.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~ScriptedHub()
    {
        // Ends listen_after_bind(), which lets the thread function return. The join must follow,
        // because destroying a std::thread that is still joinable terminates the program.
        server_.stop();
        thread_.join();
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(port_); }

    // Atomic because the server's thread counts up while the test's thread reads.
    std::atomic<int> requests{0};
    std::string lastBody;

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
};

class Feedback : public FrameTest
{
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        awaitTask(TranslationService::loadTranslations());
        // The sign-in token and the wizard's seen flag are stored before build(), so the frame
        // finds both when it is made.
        store_->put(AuthService::kAuthToken, AuthService::newAutoLoginToken());
        prefs().set(WizardService::kSeenKey, true);
        build();
        awaitTask(router_->go("/books"));
        // The form is opened over /books, which is the location the tests expect again once a
        // report was sent and the form has closed.
        router_->open("/feedback");
        QTRY_COMPARE(router_->location(), QString("/feedback"));
    }

    // Builds a form that passes its checks. The blanks around both texts are deliberate: the
    // report must carry "Covers vanish", while title() keeps the text exactly as it was typed.
    std::unique_ptr<FeedbackController> form(const QString& hubUrl, QString version = "2.1.0")
    {
        auto f = std::make_unique<FeedbackController>(HttpClient({}, std::chrono::seconds(5)),
                                                      hubUrl, std::move(version), *settings_,
                                                      snackBars_, shareSheet_, *router_);
        f->setTitle("  Covers vanish  ");
        f->setDescription("  After a restart the covers are gone.\n");
        return f;
    }

    // Sends and waits until the send is over.
    void send(FeedbackController& f)
    {
        f.submit();
        // submit() only starts the send: the flag is already up when it returns, and the outcome
        // arrives later through the event loop, which the next line keeps turning.
        EXPECT_TRUE(f.sending());
        QTRY_VERIFY_WITH_TIMEOUT(!f.sending(), 10000);
    }

    SnackBarHost snackBars_;
    DesktopShareSheet shareSheet_;
};

TEST_F(Feedback, ABlankTitleOrDescriptionBlocksEveryAction)
{
    ScriptedHub hub(201, R"({"issueKey":"FB-1"})");
    // A known text on the clipboard shows whether a blocked copy or share wrote to it after all.
    QGuiApplication::clipboard()->setText("before");
    auto f = form(hub.url());
    // Spaces and a tab only: the check looks at the trimmed text, so this counts as blank although
    // the string is not empty.
    f->setTitle(" \t ");

    f->submit();
    f->copyToClipboard();
    f->share();
    EXPECT_EQ(f->titleError(), "Please enter a title");
    EXPECT_EQ(f->descriptionError(), "");
    EXPECT_FALSE(f->sending());
    EXPECT_FALSE(snackBars_.showing());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "before");

    // Now the other way round, a good title with a blank description. The title's error from the
    // first round must be gone after this action.
    f->setTitle("Title");
    f->setDescription("\n ");
    f->copyToClipboard();
    EXPECT_EQ(f->titleError(), "");
    EXPECT_EQ(f->descriptionError(), "Please enter a description");
    // A report sent by mistake would need a moment to arrive, so the count is read after a pause
    // and not at once.
    QTest::qWait(100);
    EXPECT_EQ(hub.requests, 0);
    EXPECT_EQ(router_->location(), "/feedback");
}

TEST_F(Feedback, TheReportTextsFollowTheKindAndTheThirdField)
{
    // Nothing is sent in this test; the address only fills the constructor's argument.
    auto f = form("http://127.0.0.1:1");
    // Filed from the system it runs on, not one of its own choosing.
    const std::string os = f->osName().toStdString();
#ifdef Q_OS_LINUX
    EXPECT_NE(os, "Windows");
#endif
    EXPECT_FALSE(os.empty());
    // The description column is the JSON text with the trimmed details appended under a heading
    // that depends on the kind. Details of blanks alone add no heading. The Markdown has an
    // environment section for bugs only, while the JSON carries the context for both kinds.
    const struct
    {
        bool bug;
        const char* details;
        const char* description;
        std::string markdown;
    } cases[] = {
        {true, "1. Open\n2. Restart ",
         "After a restart the covers are gone.\n\n"
         "Steps to reproduce:\n1. Open\n2. Restart",
         "**Describe the bug**\nAfter a restart the covers are gone.\n\n**To Reproduce**\n"
         "1. Open\n2. Restart\n\n**Environment**\n- App Version: 2.1.0\n- OS: " +
             os + "\n- Language: en\n"},
        {true, "  ", "After a restart the covers are gone.",
         "**Describe the bug**\nAfter a restart the covers are gone.\n\n**Environment**\n"
         "- App Version: 2.1.0\n- OS: " +
             os + "\n- Language: en\n"},
        // Steps typed for a bug count as the proposed solution once the kind switches.
        {false, "1. Open\n2. Restart ",
         "After a restart the covers are gone.\n\n"
         "Proposed solution:\n1. Open\n2. Restart",
         "**Is your feature request related to a problem? Please describe.**\n"
         "After a restart the covers are gone.\n\n**Describe the solution you'd like**\n"
         "1. Open\n2. Restart\n"},
        {false, "", "After a restart the covers are gone.",
         "**Is your feature request related to a problem? Please describe.**\n"
         "After a restart the covers are gone.\n\n"},
    };
    for (const auto& c : cases) {
        // The details are set before the kind, and one form serves all cases. In the third case
        // the steps are therefore entered while the form still stands on bug, and the switch
        // follows.
        f->setDetails(c.details);
        f->setIsBug(c.bug);
        const auto body = f->requestBody();
        // Compared as dumped text because ordered_json keeps insertion order, so the order of the
        // keys is checked along with their values.
        EXPECT_EQ(body.dump(),
                  nlohmann::ordered_json(
                      {{"type", c.bug ? "bug" : "feature"},
                       {"title", "Covers vanish"},
                       {"description", c.description},
                       {"context", {{"app_version", "2.1.0"}, {"os", os}, {"language", "en"}}}})
                      .dump());
        EXPECT_EQ(f->markdown().toStdString(), c.markdown) << c.description;
    }

    // The language is the settings' one; a package without a version reports "Unknown".
    awaitTask(settings_->setLocale({"pt", "BR"}));
    // Made after the locale change. The report names the language alone, "pt" without the country
    // "BR".
    auto unknown = form("http://127.0.0.1:1", "");
    EXPECT_EQ(unknown->appVersion(), "Unknown");
    EXPECT_EQ(unknown->requestBody()["context"]["language"], "pt");
    EXPECT_EQ(unknown->requestBody()["context"]["app_version"], "Unknown");
}

TEST_F(Feedback, TheRealHubFilesTheReportAndTheFormCloses)
{
    HubProgram hub;
    const QString url = hub.url();

    // What the hub refuses comes back in its own words, and the form stays as it was.
    auto refused = form(url + "/");
    // Each x is one byte in UTF-8, so the title has 600 bytes against the limit of 500.
    refused->setTitle(QString(600, 'x'));
    send(*refused);
    EXPECT_EQ(snackBars_.kind(), "error");
    EXPECT_EQ(snackBars_.message(), "Could not send your feedback: Exception: field 'title' is "
                                    "longer than 500 bytes");
    EXPECT_EQ(refused->title(), QString(600, 'x'));
    EXPECT_EQ(router_->location(), "/feedback");

    auto f = form(url);
    send(*f);
    EXPECT_EQ(snackBars_.kind(), "success");
    // The hub assigns the number itself, so only the text around it is compared.
    EXPECT_TRUE(snackBars_.message().startsWith("Thank you! Your feedback was sent (FB-"))
        << snackBars_.message().toStdString();
    EXPECT_TRUE(snackBars_.message().endsWith(")"));
    QTRY_COMPARE(router_->location(), QString("/books"));
}

TEST_F(Feedback, OnlyA201WithAnIssueKeyCountsAsSent)
{
    // A null failure marks the one case that counts as sent. A 200 fails even with a good key, a
    // 201 without a readable key has its own message, and other statuses quote the body's "error"
    // or fall back to "Unknown error".
    const struct
    {
        int status;
        const char* body;
        const char* failure;
    } cases[] = {
        {201, R"({"issueKey":"FB-7"})", nullptr},
        {200, R"({"issueKey":"FB-7"})", "Exception: Unknown error"},
        {500, R"({"error":"database is locked"})", "Exception: database is locked"},
        {503, "Service Unavailable", "Exception: Unknown error"},
        {201, "filed", "Exception: the hub's answer names no issue key"},
        {201, R"({"id":7})", "Exception: the hub's answer names no issue key"},
    };
    for (const auto& c : cases) {
        // A new server for each case starts the request count at zero again.
        ScriptedHub hub(c.status, c.body);
        auto f = form(hub.url());
        // Clears the previous case's message, so that it cannot pass for this one's.
        snackBars_.hide();
        send(*f);
        EXPECT_EQ(hub.requests, 1);
        const auto sent = nlohmann::json::parse(hub.lastBody);
        EXPECT_EQ(sent["title"], "Covers vanish");
        if (!c.failure) {
            EXPECT_EQ(snackBars_.message(), "Thank you! Your feedback was sent (FB-7)");
            // Success closes the form's page. It is opened again because the failing cases that
            // follow expect to be still on /feedback.
            QTRY_COMPARE(router_->location(), QString("/books"));
            router_->open("/feedback");
            QTRY_COMPARE(router_->location(), QString("/feedback"));
            continue;
        }
        EXPECT_EQ(snackBars_.kind(), "error") << c.status << " " << c.body;
        EXPECT_EQ(snackBars_.message(),
                  QString("Could not send your feedback: ") + QString::fromUtf8(c.failure))
            << c.status << " " << c.body;
        EXPECT_EQ(router_->location(), "/feedback");
        EXPECT_EQ(f->title(), "  Covers vanish  ");
    }
}

TEST_F(Feedback, ARefusedConnectionKeepsTheFormAndOneSendAtATime)
{
    auto offline = form(QStringLiteral("http://127.0.0.1:%1").arg(closedPort()));
    send(*offline);
    EXPECT_EQ(snackBars_.kind(), "error");
    EXPECT_TRUE(snackBars_.message().startsWith("Could not send your feedback: "));
    // The wording of the system's error differs between platforms, so only the word "refused" is
    // looked for, in either case.
    EXPECT_TRUE(snackBars_.message().contains("refused", Qt::CaseInsensitive))
        << snackBars_.message().toStdString();
    EXPECT_EQ(router_->location(), "/feedback");

    // The pause of 300 ms keeps the first send open while the second submit and the copy are
    // tried.
    ScriptedHub slow(201, R"({"issueKey":"FB-9"})", 300);
    auto f = form(slow.url());
    f->submit();
    ASSERT_TRUE(f->sending());
    // Must be ignored while the first send runs; the count of one request at the end proves it.
    f->submit();
    f->copyToClipboard();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), f->markdown()) << "copying stays available";
    QTRY_VERIFY_WITH_TIMEOUT(!f->sending(), 10000);
    EXPECT_EQ(slow.requests, 1);
}

TEST_F(Feedback, CopyAndShareHandTheMarkdownOn)
{
    auto f = form("http://127.0.0.1:1");
    f->setDetails("Open the shelf");
    f->copyToClipboard();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), f->markdown());
    EXPECT_TRUE(QGuiApplication::clipboard()->text().startsWith("**Describe the bug**\n"));
    EXPECT_EQ(snackBars_.message(), "Copied to the clipboard as Markdown");

    // Without a share sheet here, the report is copied and the user is told.
    f->share();
    // The shared text wraps the Markdown between the trimmed title and a closing line, whereas
    // plain copying above gives the Markdown alone.
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              "Covers vanish\n\n" + f->markdown() + "\n\nReported via Vellumora App");
    EXPECT_EQ(f->shareSubject(), "Vellumora Feedback: Covers vanish");
    EXPECT_EQ(snackBars_.kind(), "info");
    EXPECT_EQ(snackBars_.message(),
              "Sharing is not available here: the report was copied to the clipboard");
}

} // namespace
