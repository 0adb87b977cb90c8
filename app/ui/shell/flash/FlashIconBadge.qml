import QtQuick
import Vellumora.Ui

// A banner's icon on a tinted rounded square.
Rectangle {
    property string icon

    implicitWidth: 28
    implicitHeight: 28
    radius: 8
    color: Theme.fade(Theme.primary, 0.1)
    MaterialIcon { anchors.centerIn: parent; name: parent.icon; size: 16; color: Theme.primary }
}
