pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// The player's header: a headphones badge, "Audiobook" over the source, the speed menu and the
// button that opens the audiobook outside the application.
RowLayout {
    id: header

    required property AudioPlayerController controller

    spacing: 12

    Rectangle {
        Layout.preferredWidth: 40
        Layout.preferredHeight: 40
        radius: 20
        color: Theme.fade(Theme.primary, 0.12)
        MaterialIcon {
            anchors.centerIn: parent
            name: "headphones"
            size: 22
            color: Theme.primary
        }
    }
    ColumnLayout {
        Layout.fillWidth: true
        spacing: 0
        PlainLabel {
            Layout.fillWidth: true
            text: Texts.tr("audio_title", Texts.language)
            font: Theme.text.titleSmall.font
            color: Theme.onSurface
            elide: Text.ElideRight
        }
        PlainLabel {
            objectName: "audioSourceLabel"
            Layout.fillWidth: true
            text: header.controller ? header.controller.sourceLabel : ""
            font: Theme.text.bodySmall.font
            color: Theme.onSurfaceVariant
            elide: Text.ElideRight
        }
    }

    AbstractButton {
        id: speedButton
        objectName: "audioSpeedButton"
        implicitWidth: implicitContentWidth + 20
        implicitHeight: 32
        hoverEnabled: true
        onClicked: speedMenu.open()

        PlainToolTip {
            visible: speedButton.hovered
            delay: 800
            text: Texts.tr("playback_speed", Texts.language)
        }
        background: Rectangle {
            radius: 16
            color: speedButton.hovered ? Theme.fade(Theme.primary, 0.16) : Theme.fade(Theme.primary, 0.1)
        }
        contentItem: PlainLabel {
            text: header.controller ? header.controller.speedText : ""
            font: Theme.text.labelLarge.font
            color: Theme.primary
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }

        Menu {
            id: speedMenu
            objectName: "audioSpeedMenu"
            y: speedButton.height

            Repeater {
                model: header.controller ? header.controller.speeds : []
                delegate: MenuItem {
                    id: speedItem
                    required property var modelData
                    objectName: "audioSpeed_" + modelData.label
                    onTriggered: header.controller.chooseSpeed(modelData.value)
                    contentItem: RowLayout {
                        spacing: 12
                        PlainLabel {
                            Layout.fillWidth: true
                            text: speedItem.modelData.label
                            font.family: Theme.text.bodyLarge.font.family
                            font.pixelSize: Theme.text.bodyLarge.font.pixelSize
                            font.bold: speedItem.modelData.current
                            color: speedItem.modelData.current ? Theme.primary : Theme.onSurface
                        }
                        MaterialIcon {
                            visible: speedItem.modelData.current
                            name: "check"
                            size: 18
                            color: Theme.primary
                        }
                    }
                }
            }
        }
    }

    RoundButton {
        id: openButton
        objectName: "audioOpenButton"
        flat: true
        implicitWidth: 40
        implicitHeight: 40
        onClicked: header.controller.openInBrowser()
        contentItem: MaterialIcon { name: "open_in_new"; size: 20; color: Theme.onSurfaceVariant }
        PlainToolTip {
            visible: openButton.hovered
            delay: 800
            text: Texts.tr("open_in_browser", Texts.language)
        }
    }
}
