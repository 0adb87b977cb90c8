pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Vellumora.Ui

// How the progress system works: the four tracks, the status badges, the levels and the streak.
Rectangle {
    id: panel

    // The track items of the card's controller.
    property var tracks: []

    objectName: "gamificationHelpPanel"
    implicitHeight: body.implicitHeight + 32
    radius: 14
    color: Theme.dark ? Theme.fade(Theme.onSurface, 0.05) : Theme.fade(Theme.primary, 0.05)
    border.width: 1
    border.color: Theme.fade(Theme.onSurface, 0.08)

    component Heading: Text {
        Layout.fillWidth: true
        textFormat: Text.PlainText
        wrapMode: Text.WordWrap
        font.family: Theme.fontFamily
        font.pixelSize: 14 * Theme.textScale
        font.weight: Font.Bold
        color: Theme.onSurface
    }
    component Body: Text {
        Layout.fillWidth: true
        textFormat: Text.PlainText
        wrapMode: Text.WordWrap
        font.family: Theme.fontFamily
        font.pixelSize: 13 * Theme.textScale
        color: Theme.onSurfaceVariant
        lineHeight: 1.15
    }
    component Rule: Rectangle {
        Layout.fillWidth: true
        Layout.topMargin: 4
        Layout.bottomMargin: 4
        implicitHeight: 1
        color: Theme.fade(Theme.onSurface, 0.1)
    }

    ColumnLayout {
        id: body
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 16 }
        spacing: 10

        Heading { text: Texts.tr("gamification_how_it_works", Texts.language) }
        Repeater {
            model: panel.tracks
            delegate: RowLayout {
                id: helpItem
                required property var modelData
                Layout.fillWidth: true
                spacing: 12
                Rectangle {
                    Layout.alignment: Qt.AlignTop
                    implicitWidth: 34
                    implicitHeight: 34
                    radius: 10
                    color: Theme.fade(helpItem.modelData.color, 0.14)
                    MaterialIcon {
                        anchors.centerIn: parent
                        name: helpItem.modelData.icon
                        size: 20
                        color: helpItem.modelData.color
                    }
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    Heading { text: helpItem.modelData.name }
                    Body { text: helpItem.modelData.description }
                }
            }
        }
        Rule {}
        Heading { text: Texts.tr("gamification_status_title", Texts.language) }
        Body { text: Texts.tr("gamification_status_desc", Texts.language) }
        Rule {}
        Heading { text: Texts.tr("gamification_levels_title", Texts.language) }
        Body { text: Texts.tr("gamification_levels_desc", Texts.language) }
        Rule {}
        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            MaterialIcon {
                Layout.alignment: Qt.AlignTop
                name: "local_fire_department"
                size: 22
                color: "#FF6D00"
            }
            Body { text: Texts.tr("gamification_streak_desc", Texts.language) }
        }
    }
}
