pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// The help page: a welcome banner, one card per topic (one open at a time) and the shortcuts.
Page {
    id: screen

    property RoutePage page
    property AppRouter router
    readonly property HelpController controller: page ? page.controller as HelpController : null

    objectName: "helpScreen"
    background: PageGradient {}

    // Once the page has its controller and listens to it.
    onControllerChanged: if (controller) Qt.callLater(() => screen.controller.refresh())

    Connections {
        target: screen.controller
        // Laid out first, then scrolled so that the card sits a tenth down the view.
        function onScrollRequested(index) { scrollLater.index = index; scrollLater.restart() }
    }
    Timer {
        id: scrollLater
        property int index: -1
        interval: 50
        onTriggered: {
            const card = cards.itemAt(index)
            if (!card)
                return
            const y = card.mapToItem(column, 0, 0).y - flick.height * 0.1
            scrollTo.to = Math.max(0, Math.min(y, flick.contentHeight - flick.height))
            scrollTo.restart()
        }
    }

    Flickable {
        id: flick
        objectName: "helpFlick"
        anchors.fill: parent
        contentHeight: column.implicitHeight + 32
        clip: true
        visible: screen.controller !== null
        ScrollBar.vertical: ScrollBar {}

        NumberAnimation {
            id: scrollTo
            target: flick
            property: "contentY"
            duration: 300
            easing.type: Easing.InOutQuad
        }

        ColumnLayout {
            id: column
            width: Math.min(flick.width - 32, 760)
            x: (flick.width - width) / 2
            y: 16
            spacing: 12

            GradientPanel {
                Layout.fillWidth: true
                implicitHeight: banner.implicitHeight + 48
                from: "#6366F1"
                to: "#8B5CF6"
                ColumnLayout {
                    id: banner
                    anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter
                              margins: 24 }
                    spacing: 10
                    Rectangle {
                        Layout.alignment: Qt.AlignHCenter
                        implicitWidth: 64
                        implicitHeight: 64
                        radius: 32
                        color: Qt.rgba(1, 1, 1, 0.2)
                        MaterialIcon { anchors.centerIn: parent; name: "help_outline"; size: 40; color: "white" }
                    }
                    PlainLabel {
                        Layout.fillWidth: true
                        text: Texts.tr("help_welcome_title", Texts.language)
                        horizontalAlignment: Text.AlignHCenter
                        font.family: Theme.fontFamily
                        font.pixelSize: 24
                        font.bold: true
                        color: "white"
                        wrapMode: Text.WordWrap
                    }
                    PlainLabel {
                        Layout.fillWidth: true
                        text: Texts.tr("help_welcome_subtitle", Texts.language)
                        horizontalAlignment: Text.AlignHCenter
                        font.family: Theme.fontFamily
                        font.pixelSize: 14
                        color: Qt.rgba(1, 1, 1, 0.9)
                        // White on the help banner's violet gradient.
                        property bool colorsByDesign: true
                        wrapMode: Text.WordWrap
                    }
                }
            }

            PlainLabel {
                Layout.topMargin: 12
                text: Texts.tr("help_faq_title", Texts.language)
                font: Theme.text.titleMedium.font
                color: Theme.onSurface
            }

            Repeater {
                id: cards
                model: screen.controller ? screen.controller.topics : []
                delegate: HelpTopicCard {
                    required property var modelData
                    required property int index
                    objectName: "helpTopic_" + modelData.id
                    Layout.fillWidth: true
                    topic: modelData
                    expanded: screen.controller.expandedIndex === index
                    onClicked: screen.controller.toggle(index)
                    onCallToAction: screen.controller.openCallToAction(index)
                }
            }

            PlainLabel {
                Layout.topMargin: 24
                text: Texts.tr("help_quick_actions", Texts.language)
                font: Theme.text.titleMedium.font
                color: Theme.onSurface
            }
            GridLayout {
                Layout.fillWidth: true
                columns: 2
                columnSpacing: 12
                rowSpacing: 12
                HelpShortcutTile {
                    objectName: "helpTourTile"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    iconName: "explore"
                    label: Texts.tr("help_quick_tour", Texts.language)
                    from: "#6366F1"; to: "#8B5CF6"
                    onClicked: screen.controller.startTour()
                }
                HelpShortcutTile {
                    objectName: "helpContactTile"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    iconName: "mail_outline"
                    label: Texts.tr("help_contact_us", Texts.language)
                    from: "#0EA5E9"; to: "#0284C7"
                    onClicked: screen.controller.contactUs()
                }
                HelpShortcutTile {
                    objectName: "helpReportTile"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    iconName: "bug_report"
                    label: Texts.tr("help_report_problem", Texts.language)
                    from: "#F59E0B"; to: "#D97706"
                    onClicked: screen.controller.reportProblem()
                }
                HelpShortcutTile {
                    objectName: "helpImportTile"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    iconName: "input"
                    label: Texts.tr("help_import_app", Texts.language)
                    from: "#EC4899"; to: "#DB2777"
                    onClicked: screen.controller.importFromApp()
                }
            }

            PlainLabel {
                Layout.topMargin: 24
                visible: screen.controller && screen.controller.devToolsShown
                text: Texts.tr("help_tests_title", Texts.language)
                font: Theme.text.titleMedium.font
                color: Theme.onSurface
            }
            HelpShortcutTile {
                objectName: "helpAnimationTestsTile"
                Layout.fillWidth: true
                visible: screen.controller && screen.controller.devToolsShown
                iconName: "animation"
                label: Texts.tr("help_animation_tests", Texts.language)
                from: "#EC4899"; to: "#DB2777"
                onClicked: screen.controller.animationTests()
            }
        }
    }
}
