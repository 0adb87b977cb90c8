import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// One way to add a connection, in the add-connection sheet: an icon in a white circle on a tint
// of its colour, and its label.
AbstractButton {
    id: card

    property string iconName
    property color color: Theme.primary

    Accessible.role: Accessible.Button
    Accessible.name: text
    hoverEnabled: true
    implicitHeight: 112
    padding: 10

    background: Rectangle {
        radius: 16
        color: Theme.fade(card.color, Theme.dark ? (card.hovered ? 0.22 : 0.15)
                                                 : (card.hovered ? 0.10 : 0.05))
        border.width: 1
        border.color: Theme.fade(card.color, 0.2)
    }
    contentItem: ColumnLayout {
        spacing: 12
        Rectangle {
            Layout.alignment: Qt.AlignHCenter
            implicitWidth: 48
            implicitHeight: 48
            radius: 24
            color: Theme.dark ? "#424242" : "white"
            border.width: 1
            border.color: Theme.fade("black", 0.06)
            MaterialIcon { anchors.centerIn: parent; name: card.iconName; size: 24; color: card.color }
        }
        PlainLabel {
            Layout.fillWidth: true
            text: card.text
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            maximumLineCount: 2
            elide: Text.ElideRight
            font.family: Theme.fontFamily
            font.pixelSize: 12 * Theme.textScale
            font.weight: Font.DemiBold
            color: Theme.dark ? Qt.rgba(1, 1, 1, 0.7) : "#424242"
        }
    }
}
