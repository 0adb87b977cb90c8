// Every help set of the registry is offered by the page it belongs to, in the real scene: the
// page's top bar shows the help button, which opens the set's text. A set whose page this build
// does not show yet (a stand-in page) is named in the output; a set that no route leads to, or
// whose built page lacks the button, fails.

#include "app/ui/frame/app_scene_fixture.h"

#include "ui/shell/help/help_registry.h"

#include <iostream>

using namespace vellumora;
using namespace vellumora::testing;

using HelpButtonsScene = AppScene;

TEST_F(HelpButtonsScene, EveryHelpSetIsOfferedByItsPage)
{
    startRoot();
    int checked = 0;
    for (const HelpRegistry::PageHelpSet& set : HelpRegistry::pageHelpSets()) {
        SCOPED_TRACE(set.name.toStdString());
        ASSERT_FALSE(set.route.isEmpty());
        root_->router().navigate(set.route);
        settle(300);
        // A page built without the tab the set belongs to names it among the helps to come.
        QQuickItem* scaffold = shown("scaffoldWithNav");
        const auto* page =
            scaffold ? scaffold->property("currentPage").value<QQuickItem*>() : nullptr;
        const bool tabToCome =
            page && page->property("helpPagesToCome").toStringList().contains(set.name);
        if (shown("placeholderScreen") || tabToCome) {
            std::cout << "[ waiting  ] help set \"" << set.name.toStdString() << "\": the page of "
                      << set.route.toStdString() << " is not built yet\n";
            continue;
        }
        QQuickItem* button = shown("contextualHelpButton");
        ASSERT_NE(button, nullptr) << set.route.toStdString() << " shows no help button";
        EXPECT_EQ(button->property("titleKey").toString(), set.titleKey);
        QMetaObject::invokeMethod(button, "clicked");
        settle(300);
        QQuickItem* content = shown("contextualHelpContent");
        ASSERT_NE(content, nullptr) << "the button opens the help";
        EXPECT_EQ(
            content->property("text").toString(),
            TranslationService::translate(root_->state().settings().locale(), set.contentKey));
        click("contextualHelpClose");
        settle(300);
        ++checked;
    }
    EXPECT_GE(checked, 2) << "the library and the add form are built";
}
