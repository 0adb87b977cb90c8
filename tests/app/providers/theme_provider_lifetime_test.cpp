// The settings store closed (its window gone) while a preset is still telling the core: what
// comes back afterwards must not reach the store or its link.

#include "app/services/app_services_fixture.h"
#include "app/support/wait_until.h"
#include "app/ui/theme/quiet_settings_link.h"

#include "providers/theme_provider.h"
#include "utils/async/detached.h"

#include <QCoro/QCoroSignal>
#include <QTimer>

using namespace vellumora;
using namespace vellumora::testing;

namespace {

// Counts the module lists sent; each send is answered only once the test opens the gate.
struct HeldSettingsLink : QuietSettingsLink
{
    HeldSettingsLink(QTimer& gate, int& sends) : gate(gate), sends(sends) {}

    QCoro::Task<void> sendEnabledModules(QStringList) override
    {
        ++sends;
        co_await qCoro(&gate, &QTimer::timeout);
    }

    QTimer& gate;
    int& sends;
};

class ThemeProviderLifetimeTest : public AppServicesTest
{
};

TEST_F(ThemeProviderLifetimeTest, APresetStopsWhenTheStoreGoesAwayBetweenItsTripsToTheCore)
{
    for (const char* preset : {"reader", "librarian", "bookseller"}) {
        SCOPED_TRACE(preset);
        QTimer gate;
        gate.setSingleShot(true);
        int sends = 0;
        auto settings = std::make_unique<ThemeProvider>(
            prefs(), AppLocale{"en", "US"}, std::make_unique<HeldSettingsLink>(gate, sends));
        awaitTask(settings->loadSettings());
        ASSERT_EQ(sends, 0);

        runDetached(settings->applyPreset(QString::fromLatin1(preset)));
        ASSERT_EQ(sends, 1) << "the first switch waits for the core";
        settings.reset();
        gate.start(0);
        ASSERT_TRUE(waitUntil([&] { return !gate.isActive(); }));
        EXPECT_EQ(sends, 1) << "no further switch set on a store that is gone";
    }
}

} // namespace
