import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// A form section's label: an icon, the bold title and an optional helper line under it.
RowLayout {
    id: label

    property string iconName
    property string text
    property string helper

    spacing: 10

    MaterialIcon {
        Layout.alignment: Qt.AlignTop
        Layout.topMargin: 1
        name: label.iconName
        size: 20
        color: Theme.fade(Theme.primary, 0.5)
    }
    ColumnLayout {
        Layout.fillWidth: true
        spacing: 2
        PlainLabel {
            Layout.fillWidth: true
            text: label.text
            font.family: Theme.fontFamily
            font.pixelSize: 16
            font.weight: Font.Bold
            color: Qt.darker(Theme.primary, Theme.dark ? 0.8 : 1.33)
            wrapMode: Text.WordWrap
        }
        PlainLabel {
            Layout.fillWidth: true
            visible: label.helper.length > 0
            text: label.helper
            font: Theme.text.bodySmall.font
            color: Theme.onSurfaceVariant
            opacity: 0.85
            wrapMode: Text.WordWrap
        }
    }
}
