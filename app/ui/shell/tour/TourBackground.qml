import QtQuick

// The tour's background: a gradient from the top-left to the bottom-right corner that blends
// into the next slide's colours over 400 ms. The horizontal gradient is turned along the
// diagonal and clipped to the box, so it paints on every renderer.
Item {
    id: background

    property color from
    property color to
    readonly property real diagonal: Math.sqrt(width * width + height * height)

    clip: true

    // The first colours arrive with the controller: they show at once, later ones blend in.
    Behavior on from { enabled: background.from.a > 0; ColorAnimation { duration: 400 } }
    Behavior on to { enabled: background.to.a > 0; ColorAnimation { duration: 400 } }

    Rectangle {
        width: background.diagonal
        height: background.diagonal
        anchors.centerIn: parent
        rotation: Math.atan2(background.height, background.width) * 180 / Math.PI
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: background.from }
            GradientStop { position: 1; color: background.to }
        }
    }
}
