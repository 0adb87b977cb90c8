pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// The developer screen of the celebrations: one card per overlay, and a sequence of three.
Page {
    id: screen

    property RoutePage page
    property AppRouter router
    readonly property AnimationsTestController controller:
        page ? page.controller as AnimationsTestController : null
    readonly property bool ownTopBar: true

    objectName: "animationsTestScreen"
    background: PageGradient {}

    header: Rectangle {
        implicitHeight: 56
        color: Theme.primary
        RowLayout {
            anchors { fill: parent; leftMargin: 4; rightMargin: 4 }
            spacing: 4
            ToolButton {
                objectName: "animationsTestBack"
                visible: screen.router !== null && screen.router.canPop
                PlainToolTip { text: Texts.tr("back", Texts.language) }
                Accessible.name: Texts.tr("back", Texts.language)
                contentItem: MaterialIcon { name: "arrow_back"; color: Theme.onPrimary }
                onClicked: screen.router.pop()
            }
            Text {
                Layout.fillWidth: true
                Layout.leftMargin: screen.router !== null && screen.router.canPop ? 0 : 12
                text: Texts.tr("help_animation_tests", Texts.language)
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: Theme.onPrimary
                font: Theme.text.titleLarge.font
            }
        }
    }

    Flickable {
        id: flick
        anchors.fill: parent
        contentHeight: column.implicitHeight + 48
        clip: true
        visible: screen.controller !== null
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            x: Math.max(24, (flick.width - 720) / 2)
            y: 24
            width: Math.min(flick.width - 48, 720)
            spacing: 0

            Text {
                Layout.fillWidth: true
                text: Texts.tr("anim_gamification_title", Texts.language)
                textFormat: Text.PlainText
                font.family: Theme.fontFamily
                font.pixelSize: 24 * Theme.textScale
                font.weight: Font.Bold
                color: Theme.onSurface
                wrapMode: Text.WordWrap
            }
            Text {
                Layout.fillWidth: true
                Layout.topMargin: 8
                text: Texts.tr("anim_tap_to_test", Texts.language)
                textFormat: Text.PlainText
                font.family: Theme.fontFamily
                font.pixelSize: 14 * Theme.textScale
                color: Theme.onSurfaceVariant
                wrapMode: Text.WordWrap
            }

            ColumnLayout {
                Layout.fillWidth: true
                Layout.topMargin: 32
                spacing: 16
                Repeater {
                    model: screen.controller ? screen.controller.cards : []
                    delegate: AnimationCard {
                        required property var modelData
                        required property int index
                        objectName: "animationCard" + index
                        Layout.fillWidth: true
                        title: modelData.title
                        description: modelData.description
                        accent: modelData.color
                        exactColor: modelData.exactColor
                        onClicked: screen.controller.play(index)
                    }
                }
            }

            Button {
                id: sequence
                objectName: "animationSequenceButton"
                Layout.fillWidth: true
                Layout.topMargin: 32
                padding: 16
                onClicked: screen.controller.playSequence()
                background: Rectangle {
                    radius: 12
                    color: sequence.down ? Qt.darker("#673AB7", 1.15) : "#673AB7"
                }
                contentItem: RowLayout {
                    spacing: 8
                    Item { Layout.fillWidth: true }
                    MaterialIcon { name: "play_arrow"; size: 24; color: "white" }
                    Text {
                        text: Texts.tr("anim_play_sequence", Texts.language)
                        textFormat: Text.PlainText
                        font.family: Theme.fontFamily
                        font.pixelSize: 16 * Theme.textScale
                        font.weight: Font.Bold
                        color: "white"
                    }
                    Item { Layout.fillWidth: true }
                }
            }
        }
    }
}
