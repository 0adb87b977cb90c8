import QtQuick
import Vellumora.Ui

// The gold "+1" pill floating up from the middle of the layer. It takes no taps.
Item {
    id: root

    required property PlusOneOverlay overlay

    objectName: "plusOneOverlay"

    Rectangle {
        id: pill
        x: root.overlay.centre.x - 30
        y: root.overlay.centre.y - 20 + root.overlay.offset
        width: Math.max(60, label.implicitWidth + 32)
        height: 44
        radius: height / 2
        opacity: root.overlay.opacity
        scale: root.overlay.scale
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: "#FFD700" }
            GradientStop { position: 1; color: "#FFA500" }
        }
        border.width: 1
        border.color: Qt.rgba(1, 1, 1, 0.45)

        Text {
            anchors.centerIn: parent
            anchors.verticalCenterOffset: 1
            text: label.text
            textFormat: Text.PlainText
            font: label.font
            color: Qt.rgba(0, 0, 0, 0.35)
        }
        Text {
            id: label
            anchors.centerIn: parent
            text: root.overlay.text
            textFormat: Text.PlainText
            font.family: Theme.fontFamily
            font.pixelSize: 24
            font.weight: Font.Bold
            color: "white"
        }
    }
}
