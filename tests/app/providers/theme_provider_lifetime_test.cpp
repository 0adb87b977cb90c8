// The settings store closed (its window gone) while a preset is still telling the core: what
// comes back afterwards must not reach the store or its link.

#include "app/services/app_services_fixture.h"
#include "app/support/wait_until.h"
#include "app/ui/theme/quiet_settings_link.h"

#include "providers/theme_provider.h"
#include "utils/async/detached.h"

#include <QCoro/QCoroTimer>

#include <chrono>

using namespace vellumora;
using namespace vellumora::testing;

namespace {

// Counts the module lists sent; each send is answered only once the test opens the gate. (A
// timer's timeout is no gate to await: its private tag arrives as a null reference.)
struct HeldSettingsLink : QuietSettingsLink
{
    HeldSettingsLink(const bool& open, int& sends, int& answered)
        : open(open), sends(sends), answered(answered)
    {
    }

    QCoro::Task<void> sendEnabledModules(QStringList) override
    {
        ++sends;
        // The link goes with the store while the send waits: what it needs after the wait is
        // taken out of it first.
        const bool& gateOpen = open;
        int& done = answered;
        while (!gateOpen)
            co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        ++done;
    }

    const bool& open;
    int& sends;
    int& answered;
};

class ThemeProviderLifetimeTest : public AppServicesTest
{
};

TEST_F(ThemeProviderLifetimeTest, APresetStopsWhenTheStoreGoesAwayBetweenItsTripsToTheCore)
{
    for (const char* preset : {"reader", "librarian", "bookseller"}) {
        SCOPED_TRACE(preset);
        bool open = false;
        int sends = 0;
        int answered = 0;
        auto settings = std::make_unique<ThemeProvider>(
            prefs(), AppLocale{"en", "US"},
            std::make_unique<HeldSettingsLink>(open, sends, answered));
        awaitTask(settings->loadSettings());
        ASSERT_EQ(sends, 0);

        runDetached(settings->applyPreset(QString::fromLatin1(preset)));
        ASSERT_EQ(sends, 1) << "the first switch waits for the core";
        settings.reset();
        open = true;
        ASSERT_TRUE(waitUntil([&] { return answered == 1; }));
        EXPECT_EQ(sends, 1) << "no further switch set on a store that is gone";
    }
}

} // namespace
