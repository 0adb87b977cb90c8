import QtQuick
import QtQuick.Controls
import Vellumora.Ui

// A list of the loans page: a pull past its top asks for a refresh, whose indicator stays while
// `refreshing`; rows are centred up to a comfortable reading width.
ListView {
    id: list

    property bool refreshing: false
    readonly property real threshold: 72
    readonly property real rowWidth: Math.min(width, 760)
    // How far the list is pulled down past its top.
    readonly property real overscroll: Math.max(0, originY - topMargin - contentY)

    signal refreshRequested()

    // The header (filters or empty state) changes height when the rows arrive or go: the list
    // then starts at its top again, header included.
    function showTop() {
        if (!moving && !dragging)
            positionViewAtBeginning()
    }
    onHeaderItemChanged: if (headerItem) headerItem.heightChanged.connect(() => Qt.callLater(showTop))

    clip: true
    boundsBehavior: Flickable.DragOverBounds
    spacing: 8
    topMargin: 4
    bottomMargin: 24
    reuseItems: true
    ScrollBar.vertical: ScrollBar {}

    onDragEnded: if (overscroll > threshold) refreshRequested()

    Rectangle {
        readonly property real pull: list.refreshing ? 1
                                     : Math.min(1, list.overscroll / list.threshold)
        objectName: "loansPullIndicator"
        visible: pull > 0
        parent: list
        z: 3
        anchors.horizontalCenter: parent.horizontalCenter
        y: list.refreshing ? 12 : Math.min(list.threshold, list.overscroll) / 2 - 10
        width: 36
        height: 36
        radius: 18
        color: Theme.surface
        border.width: 1
        border.color: Theme.outlineVariant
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
