import QtQuick
import Vellumora.Ui

// A surface card of the loans pages: rounded, outlined, with the theme's subtle shadow; its
// content is laid out by the user.
Item {
    id: card

    default property alias content: inner.data
    property real radius: 16
    property color fill: Theme.surface

    ThemeShadow {
        anchors.fill: parent
        kind: "subtleShadow"
        cornerRadius: card.radius
    }
    Rectangle {
        anchors.fill: parent
        radius: card.radius
        color: card.fill
        border.width: 1
        border.color: Theme.divider.color
    }
    Item {
        id: inner
        anchors.fill: parent
    }
}
