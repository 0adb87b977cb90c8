import QtQuick
import QtQuick.Controls
import Vellumora.Ui

// The floating button of a page, drawn as the theme draws it: its colours, corners and
// elevation, with a shadow that follows the rounded shape. `small` makes it a round 48 px button
// (the library's pair), `secondary` gives it the secondary container's colours (the companion
// above the main button). The name is both what assistive
// technologies read and the tooltip. Pages keep `clearance` free under their last row and stop
// their scrolling area `band` above their bottom edge, so that the button never lies over content.
AbstractButton {
    id: fab

    property string iconName: "add"
    property string name
    property bool small: false
    property bool secondary: false
    // The column this button is stacked in with others, if any: the room kept is the column's.
    property Item stack: null
    // A narrow window has content under the button however far a page scrolls; there the page's
    // scrolling area ends above the button (`band`), elsewhere only its last row scrolls clear.
    readonly property bool overContent: Window.width > 0 && Window.width <= 600
    // The button's height (or its column's), its margin to the window's edge and a gap.
    readonly property real extent:
        !visible ? 0 : (stack ? stack.height + stack.anchors.bottomMargin
                              : height + anchors.bottomMargin) + 16
    // The strip at the bottom of the page that its scrolling area leaves to the button.
    readonly property real band: overContent ? extent : 0
    // The room a scrolling page leaves below its last row for the button.
    readonly property real clearance: overContent ? Math.min(extent, 16) : extent
    // Lies over the page: what the page shows beneath it is hidden, not faint.
    property bool floatsOverContent: true

    readonly property color fill: secondary ? Theme.secondaryContainer : Theme.fab.background
    readonly property color ink: secondary ? Theme.onSecondaryContainer : Theme.fab.foreground

    anchors.bottomMargin: 16
    anchors.rightMargin: 16
    width: small ? 48 : 56
    height: width
    hoverEnabled: true
    focusPolicy: Qt.TabFocus
    scale: pressed ? 0.95 : 1.0
    Behavior on scale { NumberAnimation { duration: 120 } }
    Accessible.role: Accessible.Button
    Accessible.name: name

    PlainToolTip {
        text: fab.name
        visible: fab.hovered && fab.name.length > 0
        delay: 400
    }

    background: Item {
        ThemeShadow {
            anchors.fill: parent
            // The card shadow reaches 12 px below the button: inside its 16 px margin, never past
            // the window's edge.
            visible: Theme.fab.shadow && !fab.secondary
            kind: "cardShadow"
            cornerRadius: face.radius
        }
        Rectangle {
            id: face
            anchors.fill: parent
            radius: fab.small ? fab.height / 2 : Theme.fab.radius
            color: fab.hovered ? Qt.darker(fab.fill, 1.08) : fab.fill
            border.width: fab.visualFocus ? 2 : 0
            border.color: fab.ink
        }
    }
    contentItem: MaterialIcon {
        name: fab.iconName
        size: fab.small ? 24 : 28
        color: fab.ink
    }
}
