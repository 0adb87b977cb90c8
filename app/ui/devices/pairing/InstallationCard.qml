import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// One installation found on the local network; the picked one in the primary container colour
// with a check mark.
ItemDelegate {
    id: card

    required property int index
    required property string name
    required property string address
    required property bool selected
    signal picked(int row)

    objectName: "pairingInstallation_" + index
    padding: 14
    Accessible.name: name + ", " + address
    onClicked: card.picked(card.index)

    background: Rectangle {
        radius: 14
        color: card.selected ? Theme.primaryContainer : Theme.card.background
        border.width: 1
        border.color: card.selected ? Theme.primary : Theme.card.borderColor
        Behavior on color { ColorAnimation { duration: 150 } }
    }
    contentItem: RowLayout {
        spacing: 14
        Rectangle {
            implicitWidth: 40
            implicitHeight: 40
            radius: 10
            color: card.selected ? Theme.fade(Theme.onPrimaryContainer, 0.12)
                                 : Theme.fade(Theme.primary, 0.10)
            MaterialIcon {
                anchors.centerIn: parent
                name: "devices"
                size: 22
                color: card.selected ? Theme.onPrimaryContainer : Theme.primary
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            PlainLabel {
                Layout.fillWidth: true
                text: card.name
                elide: Text.ElideRight
                font: Theme.text.titleSmall.font
                color: card.selected ? Theme.onPrimaryContainer : Theme.onSurface
            }
            PlainLabel {
                Layout.fillWidth: true
                text: card.address
                elide: Text.ElideRight
                font: Theme.text.bodySmall.font
                color: card.selected ? Theme.onPrimaryContainer : Theme.onSurfaceVariant
            }
        }
        MaterialIcon {
            visible: card.selected
            name: "check_circle"
            size: 22
            color: Theme.primary
        }
    }
}
