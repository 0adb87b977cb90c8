import QtQuick
import Vellumora.Ui

// A rounded panel on a gradient (the header gradient unless given) with one of the theme's
// shadows under it.
Item {
    id: panel

    default property alias content: inner.data
    property color from: Theme.design.headerGradient.from
    property color to: Theme.design.headerGradient.to
    property real radius: 16
    property string shadow: "cardShadow"

    ThemeShadow {
        anchors.fill: face
        cornerRadius: panel.radius
        kind: panel.shadow
    }
    Rectangle {
        id: face
        anchors.fill: parent
        radius: panel.radius
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: panel.from }
            GradientStop { position: 1; color: panel.to }
        }
    }
    Item {
        id: inner
        anchors.fill: parent
    }
}
