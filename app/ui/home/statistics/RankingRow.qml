import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// One row of a statistics list: an icon, a text that may come from outside (a name, a title)
// with an optional second line, and an optional pill.
RowLayout {
    id: row

    property string icon
    property string text
    property string secondLine
    property string pill
    property color pillColor: "#8B4513"
    property bool wide: false

    spacing: wide ? 12 : 8

    MaterialIcon {
        name: row.icon
        size: row.wide ? 22 : 18
        color: Theme.fade(Theme.onSurface, 0.45)
    }
    ColumnLayout {
        Layout.fillWidth: true
        spacing: 0
        Label {
            Layout.fillWidth: true
            text: row.text
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font.family: Theme.fontFamily
            font.pixelSize: (row.wide ? 15 : 13) * Theme.textScale
            color: Theme.onSurface
        }
        Label {
            Layout.fillWidth: true
            visible: row.secondLine.length > 0
            text: row.secondLine
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font.family: Theme.fontFamily
            font.pixelSize: (row.wide ? 13 : 11) * Theme.textScale
            color: Theme.dark ? "#9E9E9E" : "#757575"
        }
    }
    Rectangle {
        visible: row.pill.length > 0
        implicitWidth: pillText.implicitWidth + 16
        implicitHeight: pillText.implicitHeight + 6
        radius: 12
        color: Theme.fade(row.pillColor, 0.10)
        Label {
            id: pillText
            anchors.centerIn: parent
            text: row.pill
            textFormat: Text.PlainText
            font.family: Theme.fontFamily
            font.pixelSize: (row.wide ? 13 : 11) * Theme.textScale
            font.weight: Font.DemiBold
            color: Theme.ink(row.pillColor)
            // The ranking's own colour on its tint.
            property bool colorsByDesign: true
        }
    }
}
