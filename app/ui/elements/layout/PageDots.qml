pragma ComponentBehavior: Bound

import QtQuick
import Vellumora.Ui

// One dot per page: the current one a wide bar, the others round dots, the width changing over
// 300 ms. Tapping a dot asks for its page.
Row {
    id: dots

    property int count: 0
    property int current: 0
    property color activeColor: Theme.primary
    property color inactiveColor: Theme.fade(Theme.primary, 0.4)
    property real dotSize: 10
    property real activeWidth: 32

    signal dotClicked(int index)

    spacing: 8

    Repeater {
        model: dots.count

        delegate: Rectangle {
            id: dot

            required property int index
            readonly property bool active: index === dots.current

            objectName: "pageDot" + index
            width: active ? dots.activeWidth : dots.dotSize
            height: dots.dotSize
            radius: height / 2
            color: active ? dots.activeColor : dots.inactiveColor
            Accessible.role: Accessible.Button
            Accessible.name: (index + 1) + " / " + dots.count

            Behavior on width { NumberAnimation { duration: 300; easing.type: Easing.InOutQuad } }
            Behavior on color { ColorAnimation { duration: 300 } }

            MouseArea {
                // A finger-sized target around the small dot.
                anchors { fill: parent; margins: -8 }
                cursorShape: Qt.PointingHandCursor
                onClicked: dots.dotClicked(dot.index)
            }
        }
    }
}
