import QtQuick
import QtQuick.Controls
import Vellumora.Ui

// A short text ("+1") that floats up from the middle of its parent and fades; `show()` plays it.
// It is over before a page that closes 400 ms after a save goes.
PlainLabel {
    id: badge

    function show(value) {
        text = value
        rise.restart()
    }

    objectName: "plusOneAnimation"
    anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined
    y: parent ? parent.height / 2 : 0
    opacity: 0
    visible: opacity > 0
    font.family: Theme.fontFamily
    font.pixelSize: 44
    font.weight: Font.Black
    color: Theme.primary
    z: 100

    SequentialAnimation {
        id: rise
        ParallelAnimation {
            NumberAnimation { target: badge; property: "opacity"; from: 0; to: 1; duration: 80 }
            NumberAnimation {
                target: badge; property: "y"; duration: 300; easing.type: Easing.OutCubic
                from: badge.parent ? badge.parent.height / 2 : 0
                to: badge.parent ? badge.parent.height / 2 - 120 : 0
            }
            NumberAnimation { target: badge; property: "scale"; from: 0.6; to: 1.2; duration: 300 }
        }
        NumberAnimation { target: badge; property: "opacity"; to: 0; duration: 90 }
    }
}
