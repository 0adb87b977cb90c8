import QtQuick
import Vellumora.Ui

// One earned achievement: its icon and name in an amber pill. The name may be the id itself,
// so it is plain text.
Rectangle {
    id: chip

    // {id, name, icon}
    required property var achievement

    objectName: "achievement_" + achievement.id
    implicitHeight: 30
    implicitWidth: Math.min(name.x + name.implicitWidth + 12, 320)
    radius: 15
    color: Theme.dark ? Qt.rgba(1, 0.76, 0.03, 0.16) : "#FFF8E1"
    border.width: 1
    border.color: Theme.dark ? Qt.rgba(1, 0.76, 0.03, 0.4) : "#FFE082"

    MaterialIcon {
        id: icon
        objectName: "achievementIcon"
        x: 10
        anchors.verticalCenter: parent.verticalCenter
        name: chip.achievement.icon
        size: 16
        color: "#FF8F00"
    }
    PlainLabel {
        id: name
        objectName: "achievementName"
        x: icon.x + icon.width + 6
        width: chip.width - x - 12
        anchors.verticalCenter: parent.verticalCenter
        text: chip.achievement.name
        elide: Text.ElideRight
        font.family: Theme.fontFamily
        font.pixelSize: 12 * Theme.textScale
        font.weight: Font.Medium
        color: Theme.dark ? "#FFE082" : "#6D4C00"
    }
}
