import QtQuick
import QtQuick.Controls
import Vellumora.Ui

// A card that opens over the page at a given place, with a faint scrim; a tap outside closes it.
Popup {
    id: popover

    property real maxWidth: 360
    property real maxHeight: 420

    parent: Overlay.overlay
    modal: true
    dim: true
    padding: 0
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    width: Math.min(maxWidth, parent ? parent.width - 16 : maxWidth)
    height: Math.min(maxHeight, implicitContentHeight)

    Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.26) }

    background: Item {
        ThemeShadow {
            anchors.fill: card
            cornerRadius: 14
            kind: "glowShadow"
            glowColor: Theme.design.headerGradient.from
        }
        Rectangle {
            id: card
            anchors.fill: parent
            radius: 14
            color: Theme.surface
        }
    }
}
