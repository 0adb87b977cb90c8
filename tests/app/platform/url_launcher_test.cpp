/*
 * Runs a table of addresses through one RecordingUrlLauncher and checks that three signs agree for
 * each row: the result of launch, the list of opened addresses and the refusal log line. An
 * accepted address adds one opened entry and no log line, a refused one the reverse. A second test
 * checks what that log line gives away.
 */
#include "app/services/app_services_fixture.h"
#include "app/support/recording_url_launcher.h"

#include <gtest/gtest.h>

using namespace vellumora;
using namespace vellumora::testing;

namespace {

struct AddressCase
{
    const char* address;
    bool opens;
};

TEST(UrlLauncher, OnlyWebAddressesWithAHostReachTheSystem)
{
    const AddressCase cases[] = {
        {"https://openlibrary.example/works/OL1W", true},
        {"http://example.org", true},
        {"HTTPS://Example.ORG/path?q=1#frag", true},
        {"  https://example.org/padded  ", true},
        {"http://[::1]:8080/", true},
        {"http://127.0.0.1:8000/api", true},
        {"file:///etc/passwd", false},
        {"file://server/share/doc.pdf", false},
        {"\\\\server\\share\\doc.pdf", false},
        {"//server/share", false},
        {"javascript:alert(1)", false},
        {"mailto:someone@example.org", false},
        {"vellumora://invite?payload=x", false},
        {"ms-settings:privacy", false},
        {"ftp://example.org/file", false},
        {"data:text/html,<script>1</script>", false},
        {"http://", false},
        {"http:///only/a/path", false},
        {"https:example.org", false},
        {"example.org", false},
        {"C:\\Windows\\notepad.exe", false},
        {"", false},
        {"http://exa mple.org", false},
    };
    RecordingUrlLauncher launcher;
    for (const auto& c : cases) {
        LogCapture log;
        // The rows share the launcher and its list keeps growing, so only the difference counts;
        // the log capture starts empty for each row.
        const int before = int(launcher.opened.size());
        EXPECT_EQ(launcher.launch(QString::fromUtf8(c.address)), c.opens) << c.address;
        EXPECT_EQ(int(launcher.opened.size()) - before, c.opens ? 1 : 0) << c.address;
        EXPECT_EQ(log.count("URL launcher: refused"), c.opens ? 0 : 1) << c.address;
    }
}

TEST(UrlLauncher, TheRefusalLogShowsNoPathOrQuery)
{
    LogCapture log;
    RecordingUrlLauncher launcher;
    EXPECT_FALSE(launcher.launch(QUrl("file:///home/me/secret-token-123.txt")));
    ASSERT_EQ(log.count("URL launcher: refused"), 1);
    for (const QString& line : log.lines())
        EXPECT_FALSE(line.contains("secret-token")) << line.toStdString();
}

} // namespace
