import QtQuick
import Vellumora.Ui

// The picture of a collection without covers: a diagonal gradient from its colour at 80 % (top
// left) to the colour itself, with a translucent collections icon in the middle.
Item {
    id: placeholder

    property color color: "#6B7280"
    property real radius: 10

    objectName: "collectionPlaceholder"

    DiagonalGradient {
        anchors.fill: parent
        radius: placeholder.radius
        startColor: Theme.fade(placeholder.color, 0.8)
        endColor: placeholder.color
    }
    MaterialIcon {
        anchors.centerIn: parent
        name: "collections_bookmark"
        size: Math.max(20, 0.3 * Math.min(parent.width, parent.height))
        color: Qt.rgba(1, 1, 1, 0.55)
    }
}
