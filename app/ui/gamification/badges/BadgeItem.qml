import QtQuick
import Vellumora.Ui

// One status badge: a ringed medallion with the badge picture (greyscale and faded while not
// earned), a check or a lock, the badge's short name and its description.
Column {
    id: item

    // {index, earned, color, name, description}
    required property var badge
    property bool wide: false

    readonly property int medal: wide ? 80 : 70
    readonly property color tint: badge.earned ? badge.color : "#9E9E9E"

    objectName: "badge_" + badge.index
    spacing: 6

    Item {
        anchors.horizontalCenter: parent.horizontalCenter
        implicitWidth: item.medal
        implicitHeight: item.medal

        Rectangle {
            anchors.fill: parent
            radius: width / 2
            color: "transparent"
            border.width: 4
            border.color: Theme.fade(item.tint, item.badge.earned ? 0.9 : 0.35)
        }
        Rectangle {
            anchors.centerIn: parent
            width: item.medal - 12
            height: width
            radius: width / 2
            gradient: Gradient {
                GradientStop {
                    position: 0
                    color: Theme.fade(item.tint, item.badge.earned ? 0.22 : 0.10)
                }
                GradientStop {
                    position: 1
                    color: Theme.fade(item.tint, item.badge.earned ? 0.38 : 0.16)
                }
            }
        }
        BadgeImage {
            objectName: "badgeImage"
            anchors.centerIn: parent
            badgeIndex: item.badge.index
            grey: !item.badge.earned
            size: item.medal / 2
            opacity: item.badge.earned ? 1 : 0.4
        }
        Rectangle {
            objectName: "badgeEarnedMark"
            visible: item.badge.earned
            anchors { top: parent.top; right: parent.right }
            width: 22
            height: 22
            radius: 11
            color: item.badge.color
            border.width: 2
            border.color: Theme.surface
            MaterialIcon { anchors.centerIn: parent; name: "check"; size: 14; color: "white" }
        }
        Rectangle {
            objectName: "badgeLock"
            visible: !item.badge.earned
            anchors { bottom: parent.bottom; right: parent.right }
            width: 22
            height: 22
            radius: 11
            color: Theme.dark ? "#616161" : "#BDBDBD"
            border.width: 2
            border.color: Theme.surface
            MaterialIcon { anchors.centerIn: parent; name: "lock"; size: 12; color: "white" }
        }
    }
    Text {
        objectName: "badgeName"
        width: item.width
        text: item.badge.name
        textFormat: Text.PlainText
        horizontalAlignment: Text.AlignHCenter
        elide: Text.ElideRight
        maximumLineCount: 1
        font.family: Theme.fontFamily
        font.pixelSize: (item.wide ? 16 : 12) * Theme.textScale
        font.weight: item.badge.earned ? Font.Bold : Font.Normal
        color: item.badge.earned ? item.badge.color : Theme.onSurfaceVariant
        // An earned badge's name in the badge's own colour.
        property bool colorsByDesign: item.badge.earned
    }
    Text {
        width: item.width
        text: item.badge.description
        textFormat: Text.PlainText
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        elide: Text.ElideRight
        maximumLineCount: 2
        font.family: Theme.fontFamily
        font.pixelSize: (item.wide ? 12 : 10) * Theme.textScale
        color: item.badge.earned ? Theme.onSurface : Theme.onSurfaceVariant
        opacity: item.badge.earned ? 0.8 : 1
    }
}
