// The help topics, the help page's controller and the contextual help over the real root.

#include "app/ui/frame/frame_fixture.h"
#include "app/ui/theme/quiet_settings_link.h"

#include "ui/shell/help/help_controller.h"
#include "ui/shell/help/help_registry.h"

#include <QCoro/QCoroTimer>
#include <QSignalSpy>

using namespace vellumora;
using namespace vellumora::testing;

namespace {

// Keeps the page's order, so the position of an id here is also the card index that the controller
// works with.
QStringList idsOf(const QVariantList& topics)
{
    QStringList ids;
    for (const QVariant& t : topics)
        ids << t.toMap().value("id").toString();
    return ids;
}

class HelpTest : public FrameTest
{
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        awaitTask(TranslationService::loadTranslations());
        buildSignedIn();
        // The module switches change through a link that reaches no core.
        modules_ = std::make_unique<ThemeProvider>(prefs(), systemLocale(),
                                                   std::make_unique<QuietSettingsLink>());
        awaitTask(modules_->loadSettings());
        // The location that the navigation test starts from and comes back to.
        awaitTask(router_->go("/statistics"));
    }

    void TearDown() override
    {
        // Released before the base class takes the frame down, since the provider was built over
        // the frame's preferences.
        modules_.reset();
        FrameTest::TearDown();
    }
    static void settle()
    {
        awaitTask([]() -> QCoro::Task<void> {
            co_await QCoro::sleepFor(std::chrono::milliseconds(30));
        }());
    }

    // Sets all five switches every time, so nothing carries over from an earlier row.
    void setModules(bool collections, bool audio, bool memory, bool puzzle, bool hangman)
    {
        awaitTask(modules_->setCollectionsEnabled(collections));
        awaitTask(modules_->setAudioEnabled(audio));
        awaitTask(modules_->setMemoryGameEnabled(memory));
        awaitTask(modules_->setSlidingPuzzleEnabled(puzzle));
        awaitTask(modules_->setHangmanEnabled(hangman));
    }
    // Each call makes a fresh controller, as a newly opened page would. Links are collected in
    // mails and reported as opened, so no mail program starts.
    std::unique_ptr<HelpController> page(std::optional<QString> topic = {}, bool dev = false)
    {
        return std::make_unique<HelpController>(*modules_, *router_, std::move(topic), dev,
                                                [this](const QUrl& url) {
                                                    mails << url;
                                                    return true;
                                                });
    }

    std::unique_ptr<ThemeProvider> modules_;
    QList<QUrl> mails;
};

TEST_F(HelpTest, TheModuleSwitchesDecideWhichTopicsThePageLists)
{
    struct Case
    {
        bool collections, audio, memory, puzzle, hangman;
        int cards;
        QStringList present, absent;
    };
    // Thirteen topics are listed whatever the switches say, and each switch that is on adds one:
    // 13 + 5 = 18 with all on, 13 + 1 = 14 with hangman alone, 13 + 2 = 15 with two.
    const Case cases[] = {
        {false,
         false,
         false,
         false,
         false,
         13,
         {"add_book", "data_privacy"},
         {"collections", "audio", "memory_game", "sliding_puzzle", "hangman"}},
        {true, true, true, true, true, 18, {"collections", "audio", "hangman"}, {}},
        {false, false, false, false, true, 14, {"hangman"}, {"memory_game"}},
        {true, false, false, true, false, 15, {"collections", "sliding_puzzle"}, {"audio"}},
    };
    for (const Case& c : cases) {
        setModules(c.collections, c.audio, c.memory, c.puzzle, c.hangman);
        const QStringList ids = idsOf(page()->topics());
        SCOPED_TRACE(ids.join(',').toStdString());
        EXPECT_EQ(ids.size(), c.cards);
        for (const QString& id : c.present)
            EXPECT_TRUE(ids.contains(id)) << id.toStdString();
        for (const QString& id : c.absent)
            EXPECT_FALSE(ids.contains(id)) << id.toStdString();
        EXPECT_FALSE(ids.contains("auto_backup")) << "setting topics are not listed";
    }
    // Registry order holds whatever is gated.
    setModules(true, true, true, true, true);
    // Skips the first seven topics and takes four. The gated ones stand at their registry places
    // after "requests" and are not appended at the end.
    EXPECT_EQ(idsOf(page()->topics()).mid(7, 4),
              QStringList({"requests", "collections", "audio", "memory_game"}));
}

TEST_F(HelpTest, FindByIdIgnoresGatesAndListing)
{
    setModules(false, false, false, false, false);
    // Counts the whole registry, including the setting topics that the page leaves out.
    EXPECT_EQ(HelpRegistry::all().size(), 42u);
    const HelpTopic* memory = HelpRegistry::findById("memory_game");
    ASSERT_NE(memory, nullptr);
    EXPECT_TRUE(memory->showInHelpScreen);
    const HelpTopic* backup = HelpRegistry::findById("auto_backup");
    ASSERT_NE(backup, nullptr);
    EXPECT_FALSE(backup->showInHelpScreen);
    EXPECT_FALSE(backup->ctaRoute.has_value());
    EXPECT_EQ(backup->titleKey, "settings_auto_backup");
    // An unknown id gives null, and so does a known one in other letter case, as the next line
    // shows.
    EXPECT_EQ(HelpRegistry::findById("enable_lending"), nullptr);
    EXPECT_EQ(HelpRegistry::findById("Hangman"), nullptr);
}

TEST_F(HelpTest, TheRequestedTopicOpensOnceAndOnlyWhenListed)
{
    setModules(false, false, false, false, false);
    auto hidden = page("hangman");
    // Stands for the page being shown; the requested topic is looked up here and not in the
    // constructor.
    hidden->refresh();
    EXPECT_EQ(hidden->expandedIndex(), -1) << "hangman is off: all cards stay closed";

    setModules(false, false, false, false, true);
    auto shown = page("hangman");
    QSignalSpy scrolls(shown.get(), &HelpController::scrollRequested);
    EXPECT_EQ(shown->expandedIndex(), -1) << "opened once the page is shown";
    shown->refresh();
    // The index depends on which topics are listed, so it is taken from this page's own list.
    const int index = idsOf(shown->topics()).indexOf("hangman");
    EXPECT_EQ(shown->expandedIndex(), index);
    ASSERT_EQ(scrolls.count(), 1);
    EXPECT_EQ(scrolls.first().first().toInt(), index);
    shown->refresh();
    EXPECT_EQ(scrolls.count(), 1) << "opened and scrolled to once per page";

    // Taps: the open card closes; another opens and closes the first.
    shown->toggle(index);
    // Minus one means that no card is open. At most one is open at a time, so tapping card 2 after
    // card 0 leaves only 2.
    EXPECT_EQ(shown->expandedIndex(), -1);
    shown->toggle(0);
    shown->toggle(2);
    EXPECT_EQ(shown->expandedIndex(), 2);

    // A later refresh leaves the user's choice alone.
    shown->refresh();
    EXPECT_EQ(shown->expandedIndex(), 2);

    auto unknown = page("nope");
    // An id that is not in the registry is treated like a topic that is switched off: all cards
    // stay closed and nothing fails.
    unknown->refresh();
    EXPECT_EQ(unknown->expandedIndex(), -1);
}

TEST_F(HelpTest, ShortcutsAndCallsToAction)
{
    auto help = page();
    // Takes the position in the listed topics, not an id.
    help->openCallToAction(idsOf(help->topics()).indexOf("requests"));
    settle();
    EXPECT_EQ(router_->location(), "/requests");
    // The call to action opened its page on top, so there must be one to go back from; /statistics
    // is then the location again.
    ASSERT_TRUE(router_->pop());
    settle();

    // The form of page() used here leaves the developer flag off, so this call must not navigate.
    help->animationTests();
    settle();
    EXPECT_EQ(router_->location(), "/statistics") << "no developer tools, no test page";

    help->contactUs();
    ASSERT_EQ(mails.size(), 1);
    EXPECT_EQ(mails[0].scheme(), "mailto");
    EXPECT_EQ(mails[0].path(), HelpController::kSupportAddress);
    const QString subject =
        TranslationService::translate(modules_->locale(), "help_contact_subject");
    // Compared in encoded form, because a decoded query would hide whether the blanks and special
    // characters of the translated subject were escaped.
    EXPECT_EQ(mails[0].query(QUrl::FullyEncoded),
              "subject=" + QString::fromLatin1(QUrl::toPercentEncoding(subject)));
}

} // namespace
