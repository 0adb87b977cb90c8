import QtQuick
import Vellumora.Ui

// The product mark in white, fitted into a square of `size`: an open book in a rounded frame.
Item {
    property real size: 36

    width: size
    height: size
    Accessible.ignored: true

    Rectangle {
        anchors.fill: parent
        radius: parent.size * 0.28
        color: Qt.rgba(1, 1, 1, 0.16)
        border.width: Math.max(1, parent.size / 24)
        border.color: Qt.rgba(1, 1, 1, 0.55)
    }
    MaterialIcon {
        anchors.centerIn: parent
        name: "menu_book"
        size: parent.size * 0.62
        color: "white"
    }
}
