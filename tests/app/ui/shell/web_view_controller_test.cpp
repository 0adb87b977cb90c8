// The page of an outside web address: what it shows, and that only web addresses reach the
// browser.

#include "app/support/recording_url_launcher.h"
#include "app/ui/frame/frame_fixture.h"

#include "ui/elements/sheets/snack_bar_host.h"
#include "ui/shell/help/web_view_controller.h"

#include <QClipboard>
#include <QGuiApplication>

using namespace vellumora;
using namespace vellumora::testing;

namespace {

// Builds a page controller for an address, asks it to open or copy that address, and reads the
// outcome from two recorders: the launcher that stands in for the browser and the snack bar that
// holds the message. Both belong to the fixture and are shared by the pages of a test, so what one
// page leaves there is still present for the next.
class WebView : public FrameTest
{
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        awaitTask(TranslationService::loadTranslations());
        build();
    }
    std::unique_ptr<WebViewController> page(const QString& url)
    {
        return std::make_unique<WebViewController>(url, "Dune", launcher_, *settings_, snackBars_);
    }

    RecordingUrlLauncher launcher_;
    SnackBarHost snackBars_;
};

TEST_F(WebView, OpensWebAddressesInTheBrowserAndRefusesTheRest)
{
    const struct
    {
        const char* url;
        const char* host;
        // Null marks an address that opens; the expected return value, launch count and snack bar
        // state all follow from it.
        const char* snack;
    } cases[] = {
        {"https://www.openlibrary.example/works/OL1W", "openlibrary.example", nullptr},
        {" http://books.example:8080/b/1 ", "books.example", nullptr},
        {"file:///C:/Users/me/book.html", "",
         "This address cannot be opened: only web addresses (http or https) are allowed"},
        {"javascript:alert(1)", "",
         "This address cannot be opened: only web addresses (http or https) are allowed"},
    };
    for (const auto& c : cases) {
        // Without this reset, a launch or message from the previous row would count for this one.
        launcher_.opened.clear();
        snackBars_.hide();
        auto p = page(c.url);
        EXPECT_EQ(p->title(), "Dune");
        EXPECT_EQ(p->host(), c.host) << c.url;
        EXPECT_EQ(p->openInBrowser(), c.snack == nullptr) << c.url;
        EXPECT_EQ(launcher_.opened.size(), c.snack ? 0 : 1) << c.url;
        EXPECT_EQ(snackBars_.showing(), c.snack != nullptr) << c.url;
        if (c.snack)
            EXPECT_EQ(snackBars_.message(), c.snack);
    }

    // Here the address is allowed but the launcher reports failure, which has its own message.
    launcher_.answer = false;
    EXPECT_FALSE(page("https://example.org")->openInBrowser());
    EXPECT_EQ(snackBars_.message(), "The browser could not be opened");
}

TEST_F(WebView, CopiesTheAddress)
{
    auto p = page("https://example.org/record?id=7");
    p->copyAddress();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "https://example.org/record?id=7");
    EXPECT_EQ(snackBars_.message(), "Address copied");
}

} // namespace
