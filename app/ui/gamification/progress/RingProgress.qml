import QtQuick
import QtQuick.Shapes

// A ring filled clockwise from the top to `progress` (0 to 1) with round ends, over a full
// ring in `trackColor` (none while transparent).
Shape {
    id: ring

    property real progress: 0
    property real strokeWidth: 6
    property color color: "#2196F3"
    property color trackColor: "transparent"

    readonly property real radius: Math.max(0, (Math.min(width, height) - strokeWidth) / 2)
    readonly property real filled: Math.max(0, Math.min(1, progress))

    implicitWidth: 70
    implicitHeight: 70
    antialiasing: true
    // Smooth edges: the hardware renderers draw the ring through a multisampled layer; the
    // software renderer antialiases the paths itself.
    layer.enabled: GraphicsInfo.api !== GraphicsInfo.Software
    layer.samples: 4

    ShapePath {
        strokeColor: ring.trackColor
        strokeWidth: ring.strokeWidth
        fillColor: "transparent"
        PathAngleArc {
            centerX: ring.width / 2
            centerY: ring.height / 2
            radiusX: ring.radius
            radiusY: ring.radius
            sweepAngle: 360
        }
    }
    ShapePath {
        // Nothing at 0: a round end alone would draw a dot.
        strokeColor: ring.filled > 0 ? ring.color : "transparent"
        strokeWidth: ring.strokeWidth
        fillColor: "transparent"
        capStyle: ShapePath.RoundCap
        PathAngleArc {
            centerX: ring.width / 2
            centerY: ring.height / 2
            radiusX: ring.radius
            radiusY: ring.radius
            startAngle: -90
            sweepAngle: 360 * ring.filled
        }
    }
}
