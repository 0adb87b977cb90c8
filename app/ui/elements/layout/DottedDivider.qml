pragma ComponentBehavior: Bound

import QtQuick
import Vellumora.Ui

// The dotted line between the sections of a form: dashes 5 long with gaps of 5, with 14 of
// space above and below.
Item {
    id: divider

    property color color: Theme.fade(Theme.dark ? Theme.outline : Theme.onSurface, Theme.dark ? 0.6 : 0.3)

    implicitHeight: 29
    Accessible.ignored: true

    Row {
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width
        clip: true
        spacing: 5
        Repeater {
            model: Math.ceil(divider.width / 10)
            Rectangle {
                width: 5
                height: 1
                radius: 0.5
                color: divider.color
            }
        }
    }
}
