import QtQuick
import QtQuick.Controls
import Vellumora.Ui

// A vertically scrolling page whose content, pulled down past the top and let go, asks for a
// refresh; a small indicator shows the pull (stroke 2.5).
Flickable {
    id: flick

    default property alias content: holder.data
    signal refreshRequested()
    readonly property real threshold: 72

    objectName: "pullToRefresh"
    contentWidth: width
    contentHeight: holder.childrenRect.height
    boundsBehavior: Flickable.DragOverBounds
    clip: true
    ScrollBar.vertical: ScrollBar {}

    onDragEnded: if (contentY < -threshold) refreshRequested()

    Item {
        id: holder
        width: flick.width
    }

    Rectangle {
        readonly property real pull: Math.min(1, Math.max(0, -flick.contentY / flick.threshold))
        visible: pull > 0
        parent: flick
        anchors.horizontalCenter: parent.horizontalCenter
        y: Math.min(flick.threshold, -flick.contentY) / 2 - height / 2 + 8
        width: 36
        height: 36
        radius: 18
        color: Theme.surface
        opacity: pull
        BusyIndicator {
            anchors.fill: parent
            anchors.margins: 4
            running: parent.pull >= 1
        }
        MaterialIcon {
            anchors.centerIn: parent
            visible: parent.pull < 1
            name: "refresh"
            size: 20
            rotation: parent.pull * 270
            color: Theme.primary
        }
    }
}
