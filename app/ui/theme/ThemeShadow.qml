pragma ComponentBehavior: Bound

import QtQuick
import Vellumora.Ui

// One of the theme's shadows: "cardShadow" (the default), "subtleShadow", "elevatedShadow" or
// "glowShadow" (the primary colour, or `glowColor`). Place it under a box with the box's geometry
// and corner radius. It is drawn as stacked translucent rounded rectangles that fade outwards
// over the blur distance, so every renderer paints it (no shader).
Item {
    id: shadowItem

    property string kind: "cardShadow"
    property color glowColor: Theme.primary
    property real cornerRadius: 0
    readonly property var shadow: Theme.design[kind]
    readonly property color tint: kind === "glowShadow" ? Theme.fade(glowColor, 0.4) : shadow.color
    // Fewer rings draw faster where many shadows show at once (a grid of stacked covers).
    property int layers: 6

    Repeater {
        model: shadowItem.layers

        Rectangle {
            id: ring

            required property int index
            readonly property real grow: shadowItem.shadow.spread
                                         + shadowItem.shadow.blur * (ring.index + 1) / (2 * shadowItem.layers)

            x: shadowItem.shadow.offsetX - ring.grow
            y: shadowItem.shadow.offsetY - ring.grow
            width: shadowItem.width + 2 * ring.grow
            height: shadowItem.height + 2 * ring.grow
            radius: shadowItem.cornerRadius + ring.grow
            color: Theme.fade(shadowItem.tint, shadowItem.tint.a / shadowItem.layers)
        }
    }
}
