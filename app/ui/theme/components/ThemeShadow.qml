pragma ComponentBehavior: Bound

import QtQuick
import Vellumora.Ui

// One of the theme's shadows: "cardShadow" (the default), "subtleShadow", "elevatedShadow" or
// "glowShadow" (the primary colour, or `glowColor`). Place it under a box with the box's geometry
// and corner radius. It is drawn as stacked translucent rounded rectangles that fade outwards
// over the blur distance, so every renderer paints it (no shader). Those rectangles are drawn
// once per shadow into a nine-patch picture (image://shadow) that every box stretches: one
// picture per box is far cheaper for a software renderer than the rectangles themselves. A box
// too small for the picture's corners draws the rectangles.
Item {
    id: shadowItem

    property string kind: "cardShadow"
    property color glowColor: Theme.primary
    property real cornerRadius: 0
    readonly property var shadow: Theme.design[kind]
    readonly property color tint: kind === "glowShadow" ? Theme.fade(glowColor, 0.4) : shadow.color
    // Fewer rings draw faster where many shadows show at once (a grid of stacked covers).
    property int layers: 6
    readonly property color ringColor: Theme.fade(tint, tint.a / layers)
    // How far the outer ring reaches past the box, and the picture's corners past that.
    readonly property real reach: shadow.spread + shadow.blur / 2
    readonly property int edge: Math.ceil(reach + cornerRadius) + 1
    readonly property bool onePicture: layers > 0 && width + 2 * reach >= 2 * edge + 1
                                       && height + 2 * reach >= 2 * edge + 1
    // Rings only once the box has its final size: while a delegate is being built it is still
    // 0 × 0, and rings made then would be thrown away a moment later for the picture.
    property bool complete: false
    Component.onCompleted: complete = true

    BorderImage {
        visible: shadowItem.onePicture
        // The stretched edges and middle are even along their stretch, so nearest sampling draws
        // the same pixels, and the software renderer then stretches them without filtering. The
        // sides and middle repeat down in pieces of the picture's plain middle (see the provider).
        smooth: false
        verticalTileMode: BorderImage.Repeat
        x: shadowItem.shadow.offsetX - shadowItem.reach
        y: shadowItem.shadow.offsetY - shadowItem.reach
        width: shadowItem.width + 2 * shadowItem.reach
        height: shadowItem.height + 2 * shadowItem.reach
        border { left: shadowItem.edge; right: shadowItem.edge
                 top: shadowItem.edge; bottom: shadowItem.edge }
        source: shadowItem.onePicture
                ? "image://shadow/" + shadowItem.ringColor.toString().substring(1) + "/"
                  + shadowItem.shadow.blur + "/" + shadowItem.shadow.spread + "/"
                  + shadowItem.layers + "/" + shadowItem.cornerRadius
                : ""
    }

    Repeater {
        model: shadowItem.onePicture || !shadowItem.complete ? 0 : shadowItem.layers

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
            color: shadowItem.ringColor
        }
    }
}
