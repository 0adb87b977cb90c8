import QtQuick
import QtQuick.Controls
import Vellumora.Ui

// The help button of a page's top bar: the page's help text and tips, with a link to the help
// page. `HelpTopics.page(name)` gives the sets of the pages that have one.
ToolButton {
    id: button

    required property string titleKey
    required property string contentKey
    property var tips: []
    required property AppRouter router

    objectName: "contextualHelpButton"
    PlainToolTip { text: Texts.tr("help", Texts.language); delay: 600 }
    Accessible.name: Texts.tr("help", Texts.language)
    contentItem: MaterialIcon { name: "help_outline"; color: "white" }
    onClicked: openHelp()

    // Also reached from a menu when the button itself gives way on a narrow bar.
    function openHelp() {
        sheet.open()
    }

    ContextualHelpSheet {
        id: sheet
        titleKey: button.titleKey
        contentKey: button.contentKey
        tips: button.tips
        onFinished: value => {
            if (typeof value === "string")
                button.router.navigate(value)
        }
    }
}
