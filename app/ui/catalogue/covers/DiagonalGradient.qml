import QtQuick
import QtQuick.Shapes

// A box with rounded corners filled with a gradient from its top-left to its bottom-right corner,
// or, with `toRightMiddle`, to the middle of its right edge.
Shape {
    id: box

    property color startColor
    property color endColor
    property real radius: 0
    property bool toRightMiddle: false
    readonly property real r: Math.min(radius, width / 2, height / 2)

    antialiasing: true
    ShapePath {
        strokeWidth: -1
        fillGradient: LinearGradient {
            x1: 0; y1: 0
            x2: box.width; y2: box.toRightMiddle ? box.height / 2 : box.height
            GradientStop { position: 0.0; color: box.startColor }
            GradientStop { position: 1.0; color: box.endColor }
        }
        startX: box.r; startY: 0
        PathLine { x: box.width - box.r; y: 0 }
        PathArc { x: box.width; y: box.r; radiusX: box.r; radiusY: box.r }
        PathLine { x: box.width; y: box.height - box.r }
        PathArc { x: box.width - box.r; y: box.height; radiusX: box.r; radiusY: box.r }
        PathLine { x: box.r; y: box.height }
        PathArc { x: 0; y: box.height - box.r; radiusX: box.r; radiusY: box.r }
        PathLine { x: 0; y: box.r }
        PathArc { x: box.r; y: 0; radiusX: box.r; radiusY: box.r }
    }
}
