import QtQuick
import Vellumora.Ui

// An icon drawn white on a small rounded square filled with a two-colour gradient.
DiagonalGradient {
    id: box

    property string icon
    property real iconSize: 18

    width: 32
    height: 32
    radius: 8
    Accessible.ignored: true

    MaterialIcon {
        anchors.centerIn: parent
        name: box.icon
        size: box.iconSize
        color: "white"
    }
}
