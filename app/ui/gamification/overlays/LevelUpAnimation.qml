import QtQuick
import QtQuick.Layouts
import Qt5Compat.GraphicalEffects
import Vellumora.Ui

// A track reached a new level, over the whole window: the ring fills around the track's icon,
// the medallion shows the level and the tier label rises in, over sparks. A tap moves to the
// exit.
Item {
    id: root

    required property LevelUpOverlay overlay

    objectName: "levelUpOverlay"

    Rectangle {
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.62 * root.overlay.presence)
    }

    ParticleField {
        area: Qt.size(root.width, root.height)
        overlay: root.overlay
    }

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(parent.width - 32, 420)
        spacing: 0
        opacity: root.overlay.presence
        scale: root.overlay.scale

        Text {
            Layout.alignment: Qt.AlignHCenter
            text: root.overlay.eyebrow
            textFormat: Text.PlainText
            font.family: Theme.fontFamily
            font.pixelSize: 14
            font.weight: Font.Bold
            font.letterSpacing: 4
            color: Qt.rgba(1, 1, 1, 0.92)
            opacity: root.overlay.textOpacity
            layer.enabled: GraphicsInfo.api !== GraphicsInfo.Software
            layer.effect: Glow {
                radius: 10
                samples: 17
                color: Qt.rgba(root.overlay.color.r, root.overlay.color.g, root.overlay.color.b, 0.6)
            }
        }

        Item {
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 20
            Layout.preferredWidth: 156
            Layout.preferredHeight: 156

            HaloDisc {
                anchors.centerIn: parent
                diameter: 121.68
                blur: 40
                color: root.overlay.color
                opacity: root.overlay.glow
            }
            RingProgress {
                anchors.centerIn: parent
                width: 121.68
                height: width
                strokeWidth: 9
                progress: root.overlay.ring
                color: root.overlay.color
                trackColor: Qt.rgba(1, 1, 1, 0.16)
            }
            Rectangle {
                anchors.centerIn: parent
                width: 93.6
                height: width
                radius: width / 2
                gradient: Gradient {
                    GradientStop { position: 0; color: Qt.rgba(root.overlay.color.r, root.overlay.color.g, root.overlay.color.b, 0.3) }
                    GradientStop { position: 1; color: Qt.rgba(root.overlay.color.r, root.overlay.color.g, root.overlay.color.b, 0.12) }
                }
                MaterialIcon {
                    anchors.centerIn: parent
                    name: root.overlay.icon
                    size: 46.8
                    color: "white"
                }
            }
            Rectangle {
                objectName: "levelUpMedallion"
                anchors { top: parent.top; right: parent.right; topMargin: 2; rightMargin: 2 }
                width: 42
                height: 42
                radius: 21
                color: root.overlay.color
                border.width: 3
                border.color: "white"
                scale: root.overlay.medallion
                Text {
                    anchors.centerIn: parent
                    text: root.overlay.level
                    textFormat: Text.PlainText
                    font.family: Theme.fontFamily
                    font.pixelSize: 18
                    font.weight: Font.Black
                    color: "white"
                }
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.topMargin: 22
            spacing: 6
            opacity: root.overlay.textOpacity
            transform: Translate { y: root.overlay.textOffset }

            Text {
                Layout.fillWidth: true
                text: root.overlay.trackName
                textFormat: Text.PlainText
                font.family: Theme.fontFamily
                font.pixelSize: 16
                font.weight: Font.DemiBold
                font.letterSpacing: 0.5
                color: Qt.rgba(1, 1, 1, 0.85)
                horizontalAlignment: Text.AlignHCenter
                elide: Text.ElideRight
            }
            Text {
                objectName: "levelUpTier"
                Layout.fillWidth: true
                text: root.overlay.tierLabel
                textFormat: Text.PlainText
                font.family: Theme.fontFamily
                font.pixelSize: 32
                font.weight: Font.Black
                color: "white"
                horizontalAlignment: Text.AlignHCenter
                elide: Text.ElideRight
                layer.enabled: GraphicsInfo.api !== GraphicsInfo.Software
                layer.effect: Glow {
                    radius: 14
                    samples: 21
                    color: Qt.rgba(root.overlay.color.r, root.overlay.color.g, root.overlay.color.b, 0.8)
                }
            }
        }
    }

    // Takes the tap: what lies beneath is hidden behind the celebration.
    MouseArea {
        anchors.fill: parent
        onClicked: root.overlay.tap()
    }
}
