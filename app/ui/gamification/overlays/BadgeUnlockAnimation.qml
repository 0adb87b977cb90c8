import QtQuick
import QtQuick.Layouts
import Qt5Compat.GraphicalEffects
import Vellumora.Ui

// A new status badge over the whole window: the picture with a pulsing glow, the label pill and
// the badge's name, over falling confetti. A tap skips to the end.
Item {
    id: root

    required property BadgeUnlockOverlay overlay

    objectName: "badgeUnlockOverlay"

    Rectangle {
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.7 * root.overlay.opacity)
    }

    ParticleField {
        area: Qt.size(root.width, root.height)
        overlay: root.overlay
    }

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(parent.width - 32, 420)
        spacing: 0
        opacity: root.overlay.opacity
        scale: root.overlay.scale

        Item {
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 150
            Layout.preferredHeight: 150

            HaloDisc {
                anchors.centerIn: parent
                diameter: 170
                blur: 48
                color: root.overlay.color
                opacity: root.overlay.glow
            }
            BadgeImage {
                id: picture
                anchors.centerIn: parent
                badgeIndex: Math.max(0, root.overlay.pictureIndex)
                size: 150
                visible: root.overlay.pictureIndex >= 0 && status === Image.Ready
            }
            // While the picture is not there yet.
            MaterialIcon {
                anchors.centerIn: parent
                visible: !picture.visible
                name: "emoji_events"
                size: 150
                color: root.overlay.color
            }
        }

        Rectangle {
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 24
            Layout.maximumWidth: parent.width
            implicitWidth: label.implicitWidth + 40
            implicitHeight: label.implicitHeight + 16
            radius: height / 2
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0; color: root.overlay.color }
                GradientStop { position: 1; color: Qt.rgba(root.overlay.color.r, root.overlay.color.g, root.overlay.color.b, 0.8) }
            }
            Text {
                id: label
                anchors.centerIn: parent
                text: root.overlay.label
                textFormat: Text.PlainText
                font.family: Theme.fontFamily
                font.pixelSize: 16
                font.weight: Font.Bold
                font.letterSpacing: 1
                color: "white"
            }
        }

        Text {
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 16
            Layout.maximumWidth: parent.width
            text: root.overlay.badgeName
            textFormat: Text.PlainText
            font.family: Theme.fontFamily
            font.pixelSize: 32
            font.weight: Font.Bold
            color: "white"
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            layer.enabled: GraphicsInfo.api !== GraphicsInfo.Software
            layer.effect: Glow {
                radius: 14
                samples: 21
                color: root.overlay.color
            }
        }
    }

    // Takes the tap: what lies beneath is hidden behind the celebration.
    MouseArea {
        anchors.fill: parent
        onClicked: root.overlay.tap()
    }
}
