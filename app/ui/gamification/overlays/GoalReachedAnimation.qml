import QtQuick
import QtQuick.Layouts
import Qt5Compat.GraphicalEffects
import Vellumora.Ui

// The yearly goal reached: fireworks over a dimmed page, a bouncing trophy, the headline and
// the number of books. A tap anywhere skips to the end and still reaches the page beneath.
Item {
    id: root

    required property GoalReachedOverlay overlay

    objectName: "goalReachedOverlay"

    Rectangle {
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.5 * root.overlay.opacity)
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

        Rectangle {
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 120
            Layout.preferredHeight: 120
            transform: Translate { y: root.overlay.trophyOffset }
            radius: 60
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0; color: "#FFD700" }
                GradientStop { position: 1; color: "#FFA500" }
            }
            layer.enabled: GraphicsInfo.api !== GraphicsInfo.Software
            layer.effect: Glow {
                radius: 24
                samples: 33
                spread: 0.2
                color: Qt.rgba(1, 0.84, 0, 0.6)
            }
            MaterialIcon {
                anchors.centerIn: parent
                name: "emoji_events"
                size: 70
                color: "white"
            }
        }

        Rectangle {
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 30
            Layout.maximumWidth: parent.width
            implicitWidth: message.implicitWidth + 48
            implicitHeight: message.implicitHeight + 20
            radius: height / 2
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0; color: "#43A047" }
                GradientStop { position: 1; color: "#66BB6A" }
            }
            Text {
                id: message
                anchors.centerIn: parent
                width: Math.min(implicitWidth, parent.Layout.maximumWidth - 48)
                text: root.overlay.message
                textFormat: Text.PlainText
                font.family: Theme.fontFamily
                font.pixelSize: 28
                font.weight: Font.Black
                font.letterSpacing: 1
                color: "white"
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
            }
        }

        Text {
            objectName: "goalBooksLine"
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 20
            Layout.maximumWidth: parent.width
            text: root.overlay.booksLine
            textFormat: Text.PlainText
            font.family: Theme.fontFamily
            font.pixelSize: 20
            font.weight: Font.DemiBold
            color: "white"
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
        }
    }

    // Passive: the page beneath receives the same tap.
    PassiveTap {
        onTapped: root.overlay.tap()
    }
}
