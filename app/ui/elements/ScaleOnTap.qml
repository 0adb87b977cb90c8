import QtQuick

// Press feedback: what it holds shrinks to `scale` while pressed; `tapped` follows the release.
// The hand pointer shows only when something listens (`clickable`).
Item {
    id: root

    default property alias content: holder.data
    property real pressedScale: 0.95
    property bool clickable: true
    readonly property bool pressed: area.pressed

    signal tapped()

    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height

    Item {
        id: holder
        anchors.fill: parent
        scale: area.pressed ? root.pressedScale : 1.0
        Behavior on scale { NumberAnimation { duration: 150; easing.type: Easing.InOutQuad } }
    }
    MouseArea {
        id: area
        anchors.fill: parent
        cursorShape: root.clickable ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: if (root.clickable) root.tapped()
    }
}
