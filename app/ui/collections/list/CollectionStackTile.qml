import QtQuick
import QtQuick.Controls
import Vellumora.Ui

// A tile of the book list's view by collection: the group's stacked covers and its name on one
// line under them, shrinking while pressed; its tool tip names the group and counts its books.
// A tap opens the group's sheet.
ScaleOnTap {
    id: tile

    property string name
    property var covers: []
    property int total: 0
    property int owned: 0
    property color placeholderColor: "#6B7280"
    property string toolTipText
    property string accessibleName

    pressedScale: 0.93
    duration: 120
    easingType: Easing.OutQuad
    Accessible.role: Accessible.Button
    Accessible.name: accessibleName
    Accessible.onPressAction: tile.tapped()

    HoverHandler { id: hover }

    StackedCovers {
        width: tile.width
        height: tile.height - caption.height
        covers: tile.covers
        total: tile.total
        owned: tile.owned
        placeholderColor: tile.placeholderColor
    }
    PlainLabel {
        id: caption
        objectName: "stackName"
        y: tile.height - height
        width: tile.width
        text: tile.name
        horizontalAlignment: Text.AlignHCenter
        // The user's name for the collection: cut on the tile, whole in its tooltip.
        property bool elidesByDesign: true
        elide: Text.ElideRight
        font: Theme.text.labelLarge.font
        color: Theme.onSurface
    }

    Loader { // made on the first hover only: a grid shows dozens of tiles
        active: hover.hovered
        sourceComponent: PlainToolTip {
            objectName: "stackToolTip"
            y: -height - 6
            visible: hover.hovered && !tile.pressed
            delay: 500
            text: tile.toolTipText
        }
    }
}
