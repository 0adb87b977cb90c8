import QtQuick
import Qt5Compat.GraphicalEffects

// A soft round halo: a blurred disc of `diameter`, drawn with room around it for the blur so its
// edge fades out instead of being cut square. The software renderer draws no effects, so there it
// shows nothing.
Item {
    id: halo

    property real diameter: 120
    property real blur: 40
    property color color: "white"

    width: diameter + 2 * blur
    height: width
    visible: GraphicsInfo.api !== GraphicsInfo.Software
    layer.enabled: visible
    layer.effect: FastBlur { radius: halo.blur }

    Rectangle {
        anchors.centerIn: parent
        width: halo.diameter
        height: width
        radius: width / 2
        color: halo.color
    }
}
