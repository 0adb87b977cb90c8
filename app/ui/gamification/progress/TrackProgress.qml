import QtQuick
import QtQuick.Controls
import Vellumora.Ui

// One progress track: its ring filled to the track's progress around its icon, the level
// bubble from level 1, the name, the count line and the description. A tap anywhere asks for
// the track's level dialog.
AbstractButton {
    id: track

    // {key, name, description, color, icon, narrowIcon, level, levelColor, progress, countLine}
    required property var info
    property string iconName: info.icon
    property bool wide: false
    property int size: 70

    objectName: "track_" + info.key
    hoverEnabled: true
    padding: 4
    Accessible.name: info.name

    background: Rectangle {
        radius: 14
        color: track.hovered ? Theme.fade(track.info.color, 0.06) : "transparent"
    }

    contentItem: Column {
        spacing: 4

        Item {
            anchors.horizontalCenter: parent.horizontalCenter
            implicitWidth: track.size
            implicitHeight: track.size

            RingProgress {
                objectName: "trackRing"
                anchors.fill: parent
                strokeWidth: 6
                progress: track.info.progress
                color: track.info.color
                trackColor: Theme.fade(track.info.color, 0.2)
            }
            Rectangle {
                anchors.centerIn: parent
                width: 42
                height: 42
                radius: 21
                color: Theme.fade(track.info.color, Theme.dark ? 0.18 : 0.1)
                MaterialIcon {
                    anchors.centerIn: parent
                    name: track.iconName
                    size: 22
                    color: track.info.color
                }
            }
            Rectangle {
                objectName: "levelBubble"
                visible: track.info.level > 0
                x: parent.width - width + 4
                y: -4
                width: 24
                height: 24
                radius: 12
                color: track.info.levelColor
                border.width: 2
                border.color: "white"
                Text {
                    objectName: "levelText"
                    anchors.centerIn: parent
                    text: track.info.level
                    textFormat: Text.PlainText
                    font.family: Theme.fontFamily
                    font.pixelSize: (track.wide ? 12 : 10) * Theme.textScale
                    font.weight: Font.Bold
                    color: "white"
                    // White on the level's own colour.
                    property bool colorsByDesign: true
                }
            }
        }
        Text {
            objectName: "trackName"
            width: parent.width
            text: track.info.name
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
            font.family: Theme.fontFamily
            font.pixelSize: 13 * Theme.textScale
            font.weight: Font.Bold
            color: track.info.color
            // The name in its track's own colour.
            property bool colorsByDesign: true
        }
        Text {
            objectName: "trackCount"
            width: parent.width
            text: track.info.countLine
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            font.family: Theme.fontFamily
            font.pixelSize: 12 * Theme.textScale
            color: Theme.onSurfaceVariant
        }
        Text {
            width: parent.width
            text: track.info.description
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            elide: Text.ElideRight
            maximumLineCount: 2
            font.family: Theme.fontFamily
            font.pixelSize: (track.wide ? 12 : 10) * Theme.textScale
            color: Theme.onSurfaceVariant
        }
    }
}
