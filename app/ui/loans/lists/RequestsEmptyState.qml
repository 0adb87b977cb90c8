import QtQuick
import QtQuick.Layouts
import Vellumora.Ui

// An empty list of requests: an icon in a light circle above a grey message.
ColumnLayout {
    id: empty

    property string message
    property string icon: "local_library"

    width: Math.min(parent ? parent.width - 48 : 360, 360)
    spacing: 16

    Rectangle {
        Layout.alignment: Qt.AlignHCenter
        width: 88
        height: 88
        radius: 44
        color: Theme.fade(Theme.primary, 0.08)
        MaterialIcon {
            anchors.centerIn: parent
            name: empty.icon
            size: 44
            color: Theme.fade(Theme.primary, 0.7)
        }
    }
    PlainLabel {
        Layout.fillWidth: true
        text: empty.message
        font: Theme.text.bodyLarge.font
        color: Theme.fade(Theme.onSurface, 0.55)
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
    }
}
