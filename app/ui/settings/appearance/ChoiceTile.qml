import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// A tile of a choice row (themes, navigation style, presets): a picture (an icon, or the item
// given as its content) above a short label. A selected tile takes its accent colour; a tinted
// one always shows it, lightly.
AbstractButton {
    id: tile

    property color accent: Theme.primary
    property bool selected: false
    property bool tinted: false
    property string iconName
    property string label
    // A round swatch of two halves in place of the icon (the theme tiles).
    property bool swatch: false
    property color swatchTop
    property color swatchBottom

    readonly property color tone: Theme.dark ? Qt.tint(accent, Qt.rgba(1, 1, 1, 0.15)) : accent

    implicitHeight: Math.max(76, implicitContentHeight + topPadding + bottomPadding)
    padding: 10
    topPadding: 12
    bottomPadding: 12
    hoverEnabled: true
    Accessible.role: Accessible.RadioButton
    Accessible.checked: selected
    Accessible.name: label

    background: Rectangle {
        radius: 12
        color: tile.tinted ? Theme.fade(tile.tone, tile.down ? 0.2 : tile.hovered ? 0.15 : 0.1)
             : tile.selected ? Theme.fade(tile.tone, 0.15)
             : Theme.dark ? Theme.fade(Theme.surface, 0.8)
             : Theme.fade(Theme.onSurface, tile.hovered ? 0.06 : 0.03)
        border.width: tile.selected ? 2 : tile.tinted ? 0 : 1
        border.color: tile.selected ? tile.tone : Qt.rgba(0.5, 0.5, 0.5, 0.3)
        Behavior on color { ColorAnimation { duration: 200 } }
        Behavior on border.color { ColorAnimation { duration: 200 } }
    }

    contentItem: ColumnLayout {
        spacing: 6

        Rectangle {
            Layout.alignment: Qt.AlignHCenter
            visible: tile.swatch
            implicitWidth: 40
            implicitHeight: 40
            radius: 20
            border.width: 1.5
            border.color: Qt.rgba(0.5, 0.5, 0.5, 0.3)
            // Two halves split sharply at the middle.
            gradient: Gradient {
                GradientStop { position: 0; color: tile.swatchTop }
                GradientStop { position: 0.5; color: tile.swatchTop }
                GradientStop { position: 0.5001; color: tile.swatchBottom }
                GradientStop { position: 1; color: tile.swatchBottom }
            }
            MaterialIcon {
                anchors.centerIn: parent
                visible: tile.selected
                name: "check"
                size: 20
                color: "white"
                style: Text.Outline
                styleColor: Qt.rgba(0, 0, 0, 0.25)
            }
        }
        MaterialIcon {
            Layout.alignment: Qt.AlignHCenter
            visible: !tile.swatch && tile.iconName.length > 0
            name: tile.iconName
            size: 28
            color: tile.tinted || tile.selected ? tile.tone : Theme.fade(Theme.onSurface, 0.5)
        }
        PlainLabel {
            Layout.fillWidth: true
            text: tile.label
            horizontalAlignment: Text.AlignHCenter
            font.family: Theme.fontFamily
            font.pixelSize: Math.round(12 * Theme.textScale)
            font.weight: tile.selected ? Font.Bold : tile.tinted ? Font.DemiBold : Font.Medium
            color: tile.tinted || tile.selected ? Theme.readableOn(tile.tone, tile.background.color)
                                                : Theme.fade(Theme.onSurface, 0.75)
            wrapMode: Text.WordWrap
            maximumLineCount: 2
            // A word wider than the tile (German at the largest text size) is set smaller
            // rather than cut.
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: 9
            elide: Text.ElideRight
        }
    }
}
