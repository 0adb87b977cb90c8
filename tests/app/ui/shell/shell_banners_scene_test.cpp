// The quick actions sheet, the help page and the flash banners in the real scene, driven through
// their named items.

#include "app/ui/frame/app_scene_fixture.h"

#include "providers/flash_message_provider.h"
#include "providers/theme_provider.h"
#include "ui/frame/state/app_state.h"

#include <QQmlComponent>
#include <QQmlEngine>

using namespace vellumora;
using namespace vellumora::testing;

namespace {

// Starts each test signed in and with the first frame drawn. Items are looked up by name again
// after each change, because a lookup that gives null is how the tests see that something is gone.
class ShellBannersScene : public AppScene
{
protected:
    void SetUp() override
    {
        AppScene::SetUp();
        // The token has to be in the store before startRoot, so that the root finds it when it
        // starts.
        store_->put(AuthService::kAuthToken, AuthService::newAutoLoginToken());
        startRoot();
        ASSERT_TRUE(waitUntil([&] { return firstFrame_; }));
    }
    QString text(const char* name) const
    {
        // An item that is not shown reads as an empty text, so a comparison fails instead of
        // dereferencing null.
        QQuickItem* item = shown(name);
        return item ? item->property("text").toString() : QString();
    }
    void emitSignal(const char* item, const char* signal)
    {
        QQuickItem* target = shown(item);
        // An ASSERT leaves only this helper; the calling test goes on after the failure.
        ASSERT_NE(target, nullptr) << item;
        // Invoking a signal by its name emits it, so the item's handlers run as they would after
        // real input.
        QMetaObject::invokeMethod(target, signal);
        settle();
    }
};

TEST_F(ShellBannersScene, TheQuickActionsSheetSearchesAndRemembersTheThirdTile)
{
    click("quickActionsButton");
    QQuickItem* search = shown("quickActionSearchField");
    ASSERT_NE(search, nullptr);
    search->setProperty("text", "s");
    settle();
    // One letter is too short to search: "s" lists nothing, while "sc" below does.
    EXPECT_EQ(shown("quickActionResults"), nullptr);
    search->setProperty("text", "sc");
    settle();
    EXPECT_NE(shown("quickResult_scan_barcode"), nullptr);
    EXPECT_NE(shown("quickResult_batch_scan"), nullptr);
    // search_online shares the "s" but not the "sc", so the longer text must leave it out while
    // both scan actions stay.
    EXPECT_EQ(shown("quickResult_search_online"), nullptr);

    // A long press on the third tile chooses its action for good.
    emitSignal("quickSlotTile", "pressAndHold");
    click("pickAction_inventory");
    EXPECT_TRUE(waitUntil([&] {
        return prefs().getString("quick_action_custom_slot") == QStringLiteral("inventory");
    }));
    // The expected label is translated with the current locale, so the check does not depend on
    // the language the scene runs in.
    EXPECT_EQ(shown("quickSlotTile")->property("label").toString(),
              TranslationService::translate(root_->state().settings().locale(), "quick_inventory"));

    // The field found at the start is used again, so the sheet has to stay open while the action
    // is picked. The space in the text must reach the address escaped: "hello world" becomes
    // q=hello%20world.
    search->setProperty("text", "hello world");
    emitSignal("quickActionSearchField", "accepted");
    EXPECT_TRUE(waitUntil([&] { return root_->router().location() == "/books?q=hello%20world"; }));
    EXPECT_TRUE(waitUntil([&] { return shown("quickActionSearchField") == nullptr; }))
        << "the sheet closed";
}

TEST_F(ShellBannersScene, TheShelfDialogsOfTheThirdTile)
{
    // Shelves that cannot be loaded (no core here) count as none: the inventory says so.
    root_.reset();
    // Set while no root exists, so the next one starts with this action already in the third tile.
    prefs().set("quick_action_custom_slot", QStringLiteral("inventory"));
    startRoot();
    click("quickActionsButton");
    click("quickSlotTile");
    ASSERT_TRUE(waitUntil([&] { return shown("noShelvesNote") != nullptr; }));
    EXPECT_EQ(text("noShelvesNote"),
              TranslationService::translate(root_->state().settings().locale(),
                                            "no_shelves_for_inventory"));
    // The location is read while the note is up: choosing the inventory must not have left the
    // library page.
    EXPECT_EQ(root_->router().location(), "/books") << "the scanner never opens";
    click("noShelvesOk");
    ASSERT_TRUE(waitUntil([&] { return shown("noShelvesNote") == nullptr; }));

    // A blank name is refused with the field's message.
    root_.reset();
    prefs().set("quick_action_custom_slot", QStringLiteral("create_shelf"));
    startRoot();
    click("quickActionsButton");
    click("quickSlotTile");
    ASSERT_TRUE(waitUntil([&] { return shown("shelfNameField") != nullptr; }));
    // Confirmed with the field untouched, so the name is still empty.
    click("createShelfConfirm");
    // Looked up after the click, so a dialog that had closed would give null here.
    QQuickItem* field = shown("shelfNameField");
    ASSERT_NE(field, nullptr) << "the dialog stays open";
    EXPECT_EQ(field->property("error").toString(),
              TranslationService::translate(root_->state().settings().locale(), "field_required"));
}

TEST_F(ShellBannersScene, TheHelpPageOpensAndShowsTheRequestedTopic)
{
    awaitTask(root_->router().go("/help?topic=hangman"));
    ASSERT_TRUE(waitUntil([&] { return shown("helpTopic_hangman") != nullptr; }));
    QQuickItem* card = shown("helpTopic_hangman");
    // Expanding and scrolling are each polled, since either may come some frames after the card
    // itself appears.
    EXPECT_TRUE(waitUntil([&] { return card->property("expanded").toBool(); }));
    QQuickItem* flick = shown("helpFlick");
    EXPECT_TRUE(waitUntil([&] { return flick->property("contentY").toDouble() > 100; }))
        << "scrolled down to the card";
    // Another topic stays folded, which shows that the card above opened because of the query and
    // not because cards start open.
    EXPECT_FALSE(shown("helpTopic_add_book")->property("expanded").toBool());
}

TEST_F(ShellBannersScene, NamingTheLibraryThenChoosingAPreset)
{
    EXPECT_EQ(shown("flashMessageBar"), nullptr) << "no banner before a book is added";
    // The banner waits for this mark: the lookup just before it found none.
    root_->state().flashMessages().markHasBooks();
    ASSERT_TRUE(waitUntil([&] { return shown("flashLibraryNameField") != nullptr; }));
    QQuickItem* field = shown("flashLibraryNameField");
    field->setProperty("text", "The Reading Nook");
    // Qt's text inputs emit textEdited for a user's edits but not for a text set from code, so the
    // signal is sent by hand to stand for typing. The accepted signal after it stands for Enter.
    emitSignal("flashLibraryNameField", "textEdited");
    emitSignal("flashLibraryNameField", "accepted");

    ASSERT_TRUE(waitUntil([&] { return shown("flashPresetSelector") != nullptr; }));
    // The name field gives way to the presets, so the two steps are not shown together.
    EXPECT_EQ(shown("flashLibraryNameField"), nullptr);
    EXPECT_EQ(root_->state().settings().libraryName(), "The Reading Nook");
    EXPECT_EQ(shown("appSnackBar"), nullptr) << "Enter saves quietly";

    // Hidden on the settings page, back elsewhere.
    awaitTask(root_->router().go("/settings"));
    EXPECT_TRUE(waitUntil([&] { return shown("flashPresetSelector") == nullptr; }));
    awaitTask(root_->router().go("/books"));
    ASSERT_TRUE(waitUntil([&] { return shown("flashPresetSelector") != nullptr; }));

    // The click has to do two things: take the banner away and apply the preset, which is read
    // from the audio setting.
    click("preset_reader");
    EXPECT_TRUE(waitUntil([&] { return shown("flashMessageBar") == nullptr; }));
    EXPECT_TRUE(root_->state().settings().audioEnabled());
}

TEST_F(ShellBannersScene, APageLeftBehindGoesWithTheRootThatShowedIt)
{
    // The settings page, left for the library, still moves its switches when a preset changes
    // them; the next root of this process must not meet what is left of it.
    awaitTask(root_->router().go("/settings"));
    // Waits for the loading item to go as well, so the page is left only after its switches have
    // been built.
    ASSERT_TRUE(waitUntil(
        [&] { return shown("settingsScreen") != nullptr && shown("settingsLoading") == nullptr; }));
    awaitTask(root_->router().go("/books"));
    ASSERT_TRUE(waitUntil([&] { return shown("settingsScreen") == nullptr; }));
    // Applied while the settings page is already left but its root still lives, which is the state
    // the next root must not inherit.
    awaitTask(root_->state().settings().applyPreset("bookseller"));
    root_.reset();
    // Still true from SetUp; without the reset the wait below would pass at once, before the new
    // root has drawn anything.
    firstFrame_ = false;
    startRoot();
    EXPECT_TRUE(waitUntil([&] { return firstFrame_; }));
    EXPECT_EQ(root_->router().location(), "/books");
}

TEST_F(ShellBannersScene, FourPeersShowThreeRowsAndTheDialogDismissesAll)
{
    for (int id = 1; id <= 4; ++id) {
        EphemeralPeerFlash flash;
        flash.peerId = id;
        flash.name = QStringLiteral("Library %1").arg(id);
        flash.isPending = true;
        root_->state().flashMessages().addEphemeralPeer(flash);
    }
    ASSERT_TRUE(waitUntil([&] { return shown("peerSeeMoreRow") != nullptr; }));
    // The latest peers come first: with ids 1 to 4 added in order, 4 and 2 have rows, and 1, the
    // oldest, is left to the "see more" row.
    EXPECT_NE(shown("peerFlash_4"), nullptr);
    EXPECT_NE(shown("peerFlash_2"), nullptr);
    EXPECT_EQ(shown("peerFlash_1"), nullptr);

    click("peerSeeMoreRow");
    ASSERT_TRUE(waitUntil([&] { return shown("peerDialogDismiss_1") != nullptr; }))
        << "the dialog lists all four";
    EXPECT_NE(shown("peerDialogDismiss_4"), nullptr);
    click("peerDismissAll");
    // The banner and the dialog are separate items, so the end of each is waited for by itself.
    EXPECT_TRUE(waitUntil([&] { return shown("flashMessageBar") == nullptr; }));
    EXPECT_TRUE(waitUntil([&] { return shown("peerDismissAll") == nullptr; })) << "it closed";
}

} // namespace

namespace {

// A help button as a page places it, in the scene's window.
class ContextualHelpScene : public ShellBannersScene
{
protected:
    QQuickItem* place(const QString& qml)
    {
        // Uses the engine of the running window, so the placed item shares the QML singletons of
        // the scene; another engine would make its own.
        QQmlComponent component(qmlEngine(root_->window()));
        component.setData(("import QtQuick\nimport Vellumora.Ui\n" + qml).toUtf8(), QUrl());
        // The router is given at creation, so it is set before the item's bindings are first used.
        QObject* made = component.createWithInitialProperties(
            {{"router", QVariant::fromValue(&root_->router())}});
        auto* item = qobject_cast<QQuickItem*>(made);
        // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value.
        // A snippet that does not compile gives null to the caller.
        EXPECT_NE(item, nullptr) << component.errorString().toStdString();
        // This sets the visual parent only. The item gets no owner from it, so the test deletes
        // what it placed.
        if (item)
            item->setParentItem(root_->window()->contentItem());
        settle();
        return item;
    }
};

TEST_F(ContextualHelpScene, HelpSheetsLinkToTheHelpPage)
{
    // A page's own help: its link leads to the page without a topic.
    QQuickItem* pageHelp = place(R"(ContextualHelpIconButton {
        titleKey: HelpTopics.page("library").titleKey
        contentKey: HelpTopics.page("library").contentKey
        tips: HelpTopics.page("library").tips
    })");
    ASSERT_NE(pageHelp, nullptr);
    QMetaObject::invokeMethod(pageHelp, "clicked");
    ASSERT_TRUE(waitUntil([&] { return shown("helpSeeAllLink") != nullptr; }));
    // The header's close button sits above the text, not behind it.
    settle(300);
    QQuickItem* close = shown("contextualHelpClose");
    QQuickItem* content = shown("contextualHelpContent");
    ASSERT_TRUE(close && content);
    // Compares the button's lower edge with the text's upper edge. Both are mapped to the scene,
    // since y values of items with different parents cannot be compared directly.
    EXPECT_LE(close->mapToScene({0, close->height()}).y(), content->mapToScene({0, 0}).y());
    click("helpSeeAllLink");
    EXPECT_TRUE(waitUntil([&] { return root_->router().location() == "/help"; }));
    delete pageHelp;

    // A setting's topic has no link; a listed topic links to its card; no topic, no button.
    QQuickItem* setting = place("HelpAffordance { helpTopicId: \"auto_backup\" }");
    QQuickItem* game = place("HelpAffordance { helpTopicId: \"memory_game\" }");
    QQuickItem* none = place("HelpAffordance { helpTopicId: \"enable_lending\" }");
    // Read from the placed item itself, since a lookup by name finds only what is shown.
    EXPECT_FALSE(none->isVisible());
    QMetaObject::invokeMethod(setting, "clicked");
    ASSERT_TRUE(waitUntil([&] { return shown("contextualHelpClose") != nullptr; }));
    EXPECT_EQ(shown("helpSeeAllLink"), nullptr);
    click("contextualHelpClose");
    // The first sheet must be gone before the next button is clicked, so that the link found
    // afterwards belongs to the second sheet.
    ASSERT_TRUE(waitUntil([&] { return shown("contextualHelpClose") == nullptr; }));
    QMetaObject::invokeMethod(game, "clicked");
    ASSERT_TRUE(waitUntil([&] { return shown("helpSeeAllLink") != nullptr; }));
    click("helpSeeAllLink");
    EXPECT_TRUE(waitUntil([&] { return root_->router().location() == "/help?topic=memory_game"; }));
    delete setting;
    delete game;
    delete none;
}

} // namespace
