import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// The add form's bar: back (asks before data is lost), the title, the page's help, the online
// search and save; narrow windows show the compact forms of the two actions.
Item {
    id: bar

    // The add or the edit form.
    required property QtObject controller
    readonly property bool narrow: width < 600
    property string saveKey: "save_book"
    // The help set in HelpTopics that the bar offers; "" for none.
    property string helpPage: ""
    property AppRouter router: null

    implicitHeight: 56

    HeaderGradient { anchors.fill: parent; Accessible.ignored: true }

    RowLayout {
        anchors { fill: parent; leftMargin: 4; rightMargin: 12 }
        spacing: 4

        ToolButton {
            objectName: "addBookBack"
            PlainToolTip { text: Texts.tr("back", Texts.language) }
            Accessible.name: Texts.tr("back", Texts.language)
            contentItem: MaterialIcon { name: "arrow_back"; color: "white" }
            onClicked: bar.controller.back()
        }
        BarTitle {
            objectName: "addBookTitle"
            text: bar.controller.screenTitle
        }
        ContextualHelpIconButton {
            readonly property var helpSet: HelpTopics.page(bar.helpPage)
            visible: helpSet.titleKey !== undefined && bar.router !== null
            titleKey: helpSet.titleKey ?? ""
            contentKey: helpSet.contentKey ?? ""
            tips: helpSet.tips ?? []
            router: bar.router
        }
        ToolButton {
            objectName: "searchOnlineButton"
            visible: bar.narrow
            PlainToolTip { text: Texts.tr("btn_search_online", Texts.language) }
            Accessible.name: Texts.tr("btn_search_online", Texts.language)
            contentItem: MaterialIcon { name: "travel_explore"; color: "white" }
            onClicked: bar.controller.searchOnline()
        }
        ToolButton {
            objectName: "searchOnlineWide"
            visible: !bar.narrow
            Accessible.name: Texts.tr("btn_search_online", Texts.language)
            onClicked: bar.controller.searchOnline()
            contentItem: RowLayout {
                spacing: 6
                MaterialIcon { name: "travel_explore"; size: 20; color: "white" }
                PlainLabel {
                    text: Texts.tr("btn_search_online", Texts.language)
                    color: "white"
                    font: Theme.text.labelLarge.font
                }
            }
        }
        BusyIndicator {
            visible: bar.controller.saving
            running: visible
            Layout.preferredWidth: 28
            Layout.preferredHeight: 28
        }
        Button {
            objectName: "saveBookButton"
            visible: !bar.controller.saving
            Accessible.name: Texts.tr(bar.narrow ? "save" : bar.saveKey, Texts.language)
            enabled: bar.controller.canSave
            flat: bar.narrow
            leftPadding: bar.narrow ? 8 : 16
            rightPadding: bar.narrow ? 8 : 18
            onClicked: bar.controller.save()
            background: Rectangle {
                visible: !bar.narrow
                radius: 18
                opacity: parent.enabled ? 1 : 0.5
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: Theme.primary }
                    GradientStop { position: 1; color: Qt.darker(Theme.primary, 1.15) }
                }
                border.width: 1
                border.color: Theme.fade("white", 0.5)
            }
            contentItem: RowLayout {
                spacing: 6
                opacity: parent.enabled ? 1 : 0.6
                MaterialIcon {
                    visible: !bar.narrow
                    name: "check"
                    size: 18
                    color: Theme.filledButton.foreground
                }
                PlainLabel {
                    text: Texts.tr(bar.narrow ? "save" : bar.saveKey, Texts.language)
                    // On the bar itself white; on the banner colour its filled-button ink.
                    color: bar.narrow ? "white" : Theme.filledButton.foreground
                    font.family: Theme.fontFamily
                    font.pixelSize: 14
                    font.weight: Font.Bold
                }
            }
        }
    }
}
