import QtQuick
import QtQuick.Layouts
import Vellumora.Ui

// One count of a collection's header: an icon, the number and what it counts, centred in white
// on the header's colour (the icon in the count's accent).
Item {
    id: stat

    property string icon
    property color accent: "white"
    property int value: 0
    property string label

    implicitWidth: Math.max(number.implicitWidth, caption.implicitWidth)
    implicitHeight: column.implicitHeight

    ColumnLayout {
        id: column
        anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter }
        spacing: 2

        MaterialIcon {
            Layout.alignment: Qt.AlignHCenter
            name: stat.icon
            size: 20
            color: stat.accent
        }
        PlainLabel {
            id: number
            objectName: stat.objectName + "Value"
            Layout.alignment: Qt.AlignHCenter
            text: Texts.count(stat.value, Texts.language)
            font.family: Theme.fontFamily
            font.pixelSize: 22
            font.weight: Font.Bold
            color: "white"
        }
        PlainLabel {
            id: caption
            Layout.fillWidth: true
            Layout.leftMargin: 4
            Layout.rightMargin: 4
            horizontalAlignment: Text.AlignHCenter
            text: stat.label
            font.family: Theme.fontFamily
            font.pixelSize: 12
            font.letterSpacing: 0.3
            color: Qt.rgba(1, 1, 1, 0.92)
            elide: Text.ElideRight
        }
    }
}
