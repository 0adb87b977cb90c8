import QtQuick
import QtQuick.Layouts
import Qt5Compat.GraphicalEffects
import Vellumora.Ui

// The daily streak: an orange card that drops in at the top and leaves by itself. The whole card
// takes taps (one sends it away); beside it, taps reach the page.
Item {
    id: root

    required property StreakToastOverlay overlay

    objectName: "streakToast"

    Rectangle {
        id: card
        objectName: "streakToastCard"
        width: Math.min(root.width - 32, 560)
        anchors.horizontalCenter: parent.horizontalCenter
        y: 16 + root.overlay.offset
        height: row.implicitHeight + 28
        radius: 16
        opacity: root.overlay.opacity
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: "#F59E0B" }
            GradientStop { position: 1; color: "#D97706" }
        }
        layer.enabled: GraphicsInfo.api !== GraphicsInfo.Software
        layer.effect: DropShadow {
            verticalOffset: 6
            radius: 18
            samples: 25
            color: Qt.rgba(0.85, 0.47, 0.02, 0.35)
        }

        RowLayout {
            id: row
            anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter
                      leftMargin: 16; rightMargin: 16 }
            spacing: 12

            FireGlyph {
                size: 40
                pulse: root.overlay.firePulse
                topColor: root.overlay.flameTop
                bottomColor: root.overlay.flameBottom
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Text {
                    objectName: "streakToastHeadline"
                    Layout.fillWidth: true
                    text: root.overlay.headline
                    textFormat: Text.PlainText
                    font.family: Theme.fontFamily
                    font.pixelSize: 18
                    font.weight: Font.Bold
                    color: "white"
                    elide: Text.ElideRight
                }
                Text {
                    Layout.fillWidth: true
                    text: root.overlay.message
                    textFormat: Text.PlainText
                    font.family: Theme.fontFamily
                    font.pixelSize: 13
                    color: Qt.rgba(1, 1, 1, 0.9)
                    wrapMode: Text.WordWrap
                }
            }
            MaterialIcon {
                name: "close"
                size: 20
                color: Qt.rgba(1, 1, 1, 0.7)
            }
        }

        MouseArea {
            anchors.fill: parent
            onClicked: root.overlay.tap()
        }
    }
}
