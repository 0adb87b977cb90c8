import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// A small tinted pill with an icon and a text, for what an invite offers.
Rectangle {
    id: badge

    property string iconName
    property string text

    implicitWidth: row.implicitWidth + 24
    implicitHeight: row.implicitHeight + 12
    radius: height / 2
    color: Theme.fade(Theme.primary, 0.12)
    border.color: Theme.fade(Theme.primary, 0.28)

    RowLayout {
        id: row
        anchors.centerIn: parent
        spacing: 6
        MaterialIcon { name: badge.iconName; size: 16; color: Theme.primary }
        PlainLabel {
            text: badge.text
            font: Theme.text.labelLarge.font
            color: Theme.primary
        }
    }
}
