import QtQuick

// Press feedback: what it holds shrinks to `pressedScale` while pressed, over `duration` ms with
// `easingType`; dragging the pointer away (or a view taking the drag) lets it go back without a
// tap. `tapped` follows a release inside; with `longPressEnabled` a long press gives
// `longPressed` instead. The hand pointer shows only when something listens (`clickable`).
Item {
    id: root

    default property alias content: holder.data
    property real pressedScale: 0.95
    property int duration: 150
    property int easingType: Easing.InOutQuad
    property bool clickable: true
    property bool longPressEnabled: false
    readonly property bool pressed: area.containsPress

    signal tapped()
    signal longPressed()

    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height

    Item {
        id: holder
        anchors.fill: parent
        scale: area.containsPress ? root.pressedScale : 1.0
        Behavior on scale {
            NumberAnimation { duration: root.duration; easing.type: root.easingType }
        }
    }
    MouseArea {
        id: area
        objectName: "scaleOnTapArea"
        anchors.fill: parent
        cursorShape: root.clickable ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: if (root.clickable) root.tapped()
    }
    // Listened to only when wanted: a long press that something listens to is no tap any more.
    Connections {
        target: root.longPressEnabled ? area : null
        function onPressAndHold() { root.longPressed() }
    }
}
