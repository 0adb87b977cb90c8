import QtQuick
import QtQuick.Layouts
import Vellumora.Ui

// A heading inside a settings group: a sub-group's name over a thin line, or (`strong`) a bold
// heading of a few rows.
ColumnLayout {
    id: heading

    property string text
    property bool strong: false

    spacing: 6
    Accessible.role: Accessible.Heading
    Accessible.name: text

    PlainLabel {
        Layout.fillWidth: true
        Layout.topMargin: heading.strong ? 6 : 10
        text: heading.text
        font.family: Theme.fontFamily
        font.pixelSize: Math.round((heading.strong ? 16 : 15) * Theme.textScale)
        font.weight: heading.strong ? Font.Bold : Font.DemiBold
        color: heading.strong ? Theme.onSurface : Theme.onSurfaceVariant
        wrapMode: Text.WordWrap
    }
    Rectangle {
        Layout.fillWidth: true
        visible: !heading.strong
        implicitHeight: 1
        color: Theme.divider.color
    }
}
