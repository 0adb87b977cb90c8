import QtQuick
import Vellumora.Ui

// The look every banner of the flash column shares: a teal-tinted card with a thin border and,
// when fully opaque, a soft shadow.
Item {
    id: face

    property real bgAlpha: 1.0

    ThemeShadow {
        anchors.fill: parent
        visible: face.bgAlpha >= 1
        cornerRadius: 12
        kind: "subtleShadow"
    }
    Rectangle {
        anchors.fill: parent
        radius: 12
        color: Theme.fade(Theme.dark ? "#162A30" : "#E8F6F5", Math.min(1, face.bgAlpha))
        border.width: 1
        border.color: Theme.dark ? "#1E4A52" : "#B2DFDB"
    }
}
