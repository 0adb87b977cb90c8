import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// A shortcut of the help page: a white icon over a label on a gradient.
AbstractButton {
    id: tile

    property string iconName
    property string label
    property color from
    property color to

    implicitHeight: 96
    padding: 12
    Accessible.name: label

    background: Item {
        ThemeShadow { anchors.fill: face; cornerRadius: 12 }
        Rectangle {
            id: face
            anchors.fill: parent
            radius: 12
            opacity: tile.pressed ? 0.85 : 1
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0; color: tile.from }
                GradientStop { position: 1; color: tile.to }
            }
        }
    }
    contentItem: ColumnLayout {
        spacing: 8
        Item { Layout.fillHeight: true }
        MaterialIcon { Layout.alignment: Qt.AlignHCenter; name: tile.iconName; size: 28; color: "white" }
        PlainLabel {
            Layout.fillWidth: true
            text: tile.label
            horizontalAlignment: Text.AlignHCenter
            font.family: Theme.fontFamily
            font.pixelSize: 13
            font.weight: Font.DemiBold
            color: "white"
            // White on the shortcut's own gradient.
            property bool colorsByDesign: true
            wrapMode: Text.WordWrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }
        Item { Layout.fillHeight: true }
    }
}
