// The feedback form and the web page screen in the real scene: their views reach their
// controllers through the named items.

#include "app/ui/frame/app_scene_fixture.h"

#include "ui/shell/feedback/feedback_controller.h"
#include "utils/async/detached.h"

using namespace vellumora;
using namespace vellumora::testing;

namespace {

// Stores the sign-in token but leaves startRoot to each test, so a test can still prepare
// something before the root exists.
class ShellPagesScene : public AppScene
{
protected:
    void SetUp() override
    {
        AppScene::SetUp();
        store_->put(AuthService::kAuthToken, AuthService::newAutoLoginToken());
    }
    // The named item inside `parent` (for fields whose inner parts share names).
    static QQuickItem* inside(QQuickItem* parent, const char* name)
    {
        // A null parent gives null, as a missing item does, so one check on the result covers
        // both.
        return parent ? find(parent, name) : nullptr;
    }
};

TEST_F(ShellPagesScene, TheFeedbackFormShowsItsChecksAndFollowsTheKind)
{
    startRoot();
    root_->router().open("/feedback");
    EXPECT_TRUE(waitUntil([&] { return shown("feedbackScreen") != nullptr; }));
    // The EXPECT above only records a timeout; this one stops the test before the screen is
    // dereferenced.
    ASSERT_NE(shown("feedbackScreen"), nullptr);
    EXPECT_EQ(shown("barTitle")->property("text").toString(), "Send feedback");
    auto* controller = shown("feedbackScreen")->property("controller").value<FeedbackController*>();
    ASSERT_NE(controller, nullptr);

    QQuickItem* title = shown("feedbackTitleField");
    // Written to the inner input, so the text takes the same way through the view as typed text.
    // Three blanks must count as no title.
    inside(title, "fieldInput")->setProperty("text", "   ");
    // Copying runs the form's checks, and that is what brings up the title's message.
    click("feedbackCopyButton");
    QQuickItem* error = inside(title, "fieldError");
    ASSERT_NE(error, nullptr) << "the title's message shows";
    EXPECT_EQ(error->property("text").toString(), "Please enter a title");

    inside(title, "fieldInput")->setProperty("text", "Covers vanish");
    // No click comes in between: the view passes each text on to the controller as it changes.
    EXPECT_EQ(controller->title(), "Covers vanish");
    QQuickItem* details = shown("feedbackDetailsField");
    inside(details, "fieldInput")->setProperty("text", "Open a shelf");
    EXPECT_EQ(details->property("label").toString(), "Steps to reproduce (optional)");
    controller->setIsBug(false);
    settle();
    // Changing the kind swaps the label only; the details already written stay, as the next check
    // shows.
    EXPECT_EQ(details->property("label").toString(), "Proposed solution (optional)");
    EXPECT_EQ(inside(details, "fieldInput")->property("text").toString(), "Open a shelf");
    EXPECT_EQ(shown("feedbackTypeSelector")->property("firstSelected").toBool(), false);
}

TEST_F(ShellPagesScene, ARecordPageShowsItsTitleAndAddress)
{
    startRoot();
    // Run detached and not awaited, because the test has to go on while the page is up and pop it
    // itself.
    runDetached(root_->router().pushPage(
        "WebViewScreen", {{"url", "https://www.records.example/work/12"}, {"title", "Dune"}}));
    EXPECT_TRUE(waitUntil([&] { return shown("webViewScreen") != nullptr; }));
    ASSERT_NE(shown("webViewScreen"), nullptr);
    EXPECT_EQ(shown("webViewTitle")->property("text").toString(), "Dune");
    EXPECT_EQ(shown("webViewHost")->property("text").toString(), "records.example");
    EXPECT_EQ(shown("webViewAddress")->property("text").toString(),
              "https://www.records.example/work/12");
    EXPECT_TRUE(root_->router().canPop());
    root_->router().pop();
    settle();
    // A single settle is enough here: the page must be gone once the pop has been handled, and the
    // location is that of the library again.
    EXPECT_EQ(shown("webViewScreen"), nullptr);
    EXPECT_EQ(root_->router().location(), "/books");
}

} // namespace
