import QtQuick
import QtQuick.Controls
import Vellumora.Ui

// The small help button beside a setting: opens the topic's help; draws nothing for an id
// without a topic.
ToolButton {
    id: button

    required property string helpTopicId
    required property AppRouter router
    readonly property var topic: HelpTopics.find(helpTopicId)

    objectName: "helpAffordance_" + helpTopicId
    visible: topic.id !== undefined
    implicitWidth: visible ? 32 : 0
    implicitHeight: visible ? 32 : 0
    padding: 0
    PlainToolTip { text: Texts.tr("help", Texts.language); delay: 600 }
    Accessible.name: Texts.tr("help", Texts.language)
    contentItem: MaterialIcon { name: "help_outline"; size: 20; color: Theme.primary }
    onClicked: {
        sheet.titleKey = topic.titleKey
        sheet.contentKey = topic.descriptionKey
        sheet.topicId = topic.id
        sheet.showSeeMoreLink = topic.showInHelpScreen
        sheet.open()
    }

    ContextualHelpSheet {
        id: sheet
        tips: []
        onFinished: value => {
            if (typeof value === "string")
                button.router.navigate(value)
        }
    }
}
