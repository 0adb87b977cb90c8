import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// One quick-action tile: the icon on a white disc over the label, tinted with the action's
// colour. A tile whose action the user may choose carries a small "tune" mark.
AbstractButton {
    id: card

    property string iconName
    property color color: Theme.primary
    property string label
    property bool showEditBadge: false

    signal longPressed()

    implicitWidth: 104
    implicitHeight: 96
    padding: 8
    Accessible.name: label
    onPressAndHold: card.longPressed()

    background: Rectangle {
        radius: 14
        color: Theme.fade(card.color, Theme.dark ? 0.15 : 0.05)
        border.width: 1
        border.color: Theme.fade(card.color, card.hovered ? 0.45 : 0.2)
        scale: card.pressed ? 0.97 : 1
        Behavior on scale { NumberAnimation { duration: 90 } }

        MaterialIcon {
            objectName: "editBadge"
            visible: card.showEditBadge
            anchors { top: parent.top; right: parent.right; margins: 6 }
            name: "tune"
            size: 11
            color: Theme.fade(Theme.onSurfaceVariant, 0.7)
        }
    }

    contentItem: ColumnLayout {
        spacing: 6
        Item { Layout.fillHeight: true }
        Item {
            Layout.alignment: Qt.AlignHCenter
            implicitWidth: 40
            implicitHeight: 40
            ThemeShadow {
                anchors.fill: parent
                cornerRadius: 20
                kind: "subtleShadow"
            }
            Rectangle {
                anchors.fill: parent
                radius: 20
                color: "white"
            }
            MaterialIcon {
                anchors.centerIn: parent
                name: card.iconName
                size: 24
                color: card.color
            }
        }
        PlainLabel {
            Layout.fillWidth: true
            text: card.label
            horizontalAlignment: Text.AlignHCenter
            font.family: Theme.fontFamily
            font.pixelSize: 12
            font.weight: Font.DemiBold
            color: Theme.onSurface
            wrapMode: Text.WordWrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }
        Item { Layout.fillHeight: true }
    }
}
