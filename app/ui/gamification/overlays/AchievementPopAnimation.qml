import QtQuick
import QtQuick.Layouts
import Qt5Compat.GraphicalEffects
import Vellumora.Ui

// An unlocked achievement: a coloured card that drops in near the top. Only the card takes
// taps (one skips to the end); beside it, taps reach the page.
Item {
    id: root

    required property AchievementPopOverlay overlay

    objectName: "achievementPopOverlay"

    Rectangle {
        id: card
        objectName: "achievementPopCard"
        width: Math.min(root.width - 48, 350)
        height: row.implicitHeight + 28
        x: (root.width - width) / 2
        y: 50 + root.overlay.offset
        radius: 16
        opacity: root.overlay.opacity
        scale: root.overlay.scale
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: root.overlay.color }
            GradientStop { position: 1; color: Qt.rgba(root.overlay.color.r, root.overlay.color.g,
                                                       root.overlay.color.b, 0.85) }
        }
        layer.enabled: GraphicsInfo.api !== GraphicsInfo.Software
        layer.effect: DropShadow {
            verticalOffset: 6
            radius: 18
            samples: 25
            color: Qt.rgba(0, 0, 0, 0.28)
        }

        RowLayout {
            id: row
            anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter
                      leftMargin: 16; rightMargin: 16 }
            spacing: 14

            Rectangle {
                Layout.preferredWidth: 48
                Layout.preferredHeight: 48
                radius: 24
                color: Qt.rgba(1, 1, 1, 0.2)
                MaterialIcon {
                    anchors.centerIn: parent
                    name: root.overlay.icon
                    size: 28
                    color: "white"
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Text {
                    Layout.fillWidth: true
                    text: root.overlay.label
                    textFormat: Text.PlainText
                    font.family: Theme.fontFamily
                    font.pixelSize: 12
                    font.weight: Font.DemiBold
                    color: Qt.rgba(1, 1, 1, 0.9)
                    elide: Text.ElideRight
                }
                Text {
                    objectName: "achievementPopName"
                    Layout.fillWidth: true
                    text: root.overlay.name
                    textFormat: Text.PlainText
                    font.family: Theme.fontFamily
                    font.pixelSize: 16
                    font.weight: Font.Bold
                    color: "white"
                    wrapMode: Text.WordWrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                }
            }
        }

        MouseArea {
            anchors.fill: parent
            onClicked: root.overlay.tap()
        }
    }
}
