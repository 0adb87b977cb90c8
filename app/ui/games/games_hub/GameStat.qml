import QtQuick
import QtQuick.Layouts
import Vellumora.Ui

// One figure of a game in play: a small grey icon with its value, and its label under them.
ColumnLayout {
    id: stat

    property string iconName
    property string value
    property string label

    spacing: 2
    RowLayout {
        Layout.alignment: Qt.AlignHCenter
        spacing: 6
        MaterialIcon { name: stat.iconName; size: 18; color: Theme.onSurfaceVariant }
        PlainLabel {
            text: stat.value
            font.family: Theme.fontFamily
            font.pixelSize: 18
            font.weight: Font.Bold
            color: Theme.onSurface
        }
    }
    PlainLabel {
        Layout.alignment: Qt.AlignHCenter
        text: stat.label
        font: Theme.text.labelMedium.font
        color: Theme.onSurfaceVariant
    }
}
