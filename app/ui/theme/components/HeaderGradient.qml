import QtQuick
import Vellumora.Ui

// The header gradient of the theme, from the top-left to the bottom-right corner: the top bar,
// the drawer header, popover headers and pinned page headers paint it. A horizontal gradient
// turned along the diagonal and clipped to the box gives the corner-to-corner blend without a
// shader, so it paints on every renderer.
Item {
    id: header

    readonly property real diagonal: Math.sqrt(width * width + height * height)

    clip: true

    Rectangle {
        width: header.diagonal
        height: header.diagonal
        anchors.centerIn: parent
        rotation: Math.atan2(header.height, header.width) * 180 / Math.PI
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: Theme.design.headerGradient.from }
            GradientStop { position: 1; color: Theme.design.headerGradient.to }
        }
    }
}
